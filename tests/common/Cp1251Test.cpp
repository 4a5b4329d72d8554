/*
 * Checks the conversion between QString and the one-byte Cyrillic code page 1251, and the reading
 * of four-byte channel names.
 */
#include "common/Cp1251.h"

#include <gtest/gtest.h>

namespace rm9 {
namespace {

TEST(Cp1251, RoundTripsRussianText)
{
    const QString text = QStringLiteral("Отчет Ёё №1 pX");
    const QByteArray bytes = ToCp1251(text);
    // The literal is split before "1" because a hex escape swallows every hex digit after it.
    EXPECT_EQ(bytes, QByteArray("\xCE\xF2\xF7\xE5\xF2 \xA8\xB8 \xB9" "1 pX"));
    EXPECT_EQ(FromCp1251(bytes), text);
}

TEST(Cp1251, UnmappableCharacterBecomesQuestionMark)
{
    EXPECT_EQ(ToCp1251(QStringLiteral("a\u4e2db")), QByteArray("a?b"));
}

TEST(ChannelNameText, EndsAtTheFirstZeroByte)
{
    EXPECT_EQ(ChannelNameText(QByteArray("pH  ", 4)), QStringLiteral("pH  "));
    EXPECT_EQ(ChannelNameText(QByteArray("K\0NH", 4)), QStringLiteral("K"));
    EXPECT_EQ(ChannelNameText(QByteArray("\xCA\xE0\xEB\xE8", 4)), QStringLiteral("Кали"));
}

}  // namespace
}  // namespace rm9
