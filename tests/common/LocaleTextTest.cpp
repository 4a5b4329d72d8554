/*
 * Checks time texts without a time zone, first as an edit of Qt format strings and then as the
 * finished text for one fixed time in several locales.
 */
#include "common/LocaleText.h"

#include <gtest/gtest.h>

namespace rm9 {
namespace {

struct ZoneCase {
    const char* format;
    const char* without;
};

class TimeFormatWithoutZoneTest : public testing::TestWithParam<ZoneCase> {};

TEST_P(TimeFormatWithoutZoneTest, DropsTheZoneFieldAndKeepsQuotedText)
{
    EXPECT_EQ(TimeFormatWithoutZone(QString::fromUtf8(GetParam().format)), QString::fromUtf8(GetParam().without));
}

// The blank beside the dropped field goes with it at either end, and so do the brackets in "(t)".
// A run such as tttt is one field. Inside quotes a doubled '' is a quote character and does not
// end the text, so the t of it''s stays.
INSTANTIATE_TEST_SUITE_P(Formats, TimeFormatWithoutZoneTest, testing::Values(
    ZoneCase{"HH:mm:ss t", "HH:mm:ss"},                                  // ru_RU
    ZoneCase{"h:mm:ss AP t", "h:mm:ss AP"},                              // en_US
    ZoneCase{"HH:mm:ss tttt", "HH:mm:ss"},
    ZoneCase{"t HH:mm:ss", "HH:mm:ss"},
    ZoneCase{"HH:mm:ss", "HH:mm:ss"},
    ZoneCase{"H:mm:ss 'ч'. t", "H:mm:ss 'ч'."},                          // bg_BG
    ZoneCase{"HH 'h' mm 'min' ss 's' t", "HH 'h' mm 'min' ss 's'"},      // fr_CA
    ZoneCase{"'Klock' H.mm:ss (t)", "'Klock' H.mm:ss"},                  // nds_DE
    // a "t" inside quotes is text, not the zone
    ZoneCase{"HH 'Uhr, et' mm t", "HH 'Uhr, et' mm"},
    ZoneCase{"'at' HH:mm:ss t", "'at' HH:mm:ss"},
    ZoneCase{"H 'o''clock, it''s' mm t", "H 'o''clock, it''s' mm"},
    ZoneCase{"HH:mm 'tt'''", "HH:mm 'tt'''"}));

struct TimeCase {
    const char* locale;
    const char* text;  // 13:05:09
};

class LongTimeTextTest : public testing::TestWithParam<TimeCase> {};

TEST_P(LongTimeTextTest, HasNoZoneInAnyLocale)
{
    EXPECT_EQ(LongTimeText(QTime(13, 5, 9), QLocale(QString::fromLatin1(GetParam().locale))),
              QString::fromUtf8(GetParam().text));
}

// The quoted words of a format appear here without their quotes, and the expected texts rest on
// Qt's own locale data.
INSTANTIATE_TEST_SUITE_P(Locales, LongTimeTextTest, testing::Values(
    TimeCase{"ru_RU", "13:05:09"},
    TimeCase{"C", "13:05:09"},
    TimeCase{"bg_BG", "13:05:09 ч."},
    TimeCase{"fr_CA", "13 h 05 min 09 s"},
    TimeCase{"nds_DE", "Klock 13.05:09"}));

}  // namespace
}  // namespace rm9
