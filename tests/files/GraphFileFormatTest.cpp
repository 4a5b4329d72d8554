#include "files/GraphFileFormat.h"

#include "common/Cp1251.h"
#include "common/NumberText.h"
#include "support/StoreSeries.h"

#include <QStringList>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <ostream>
#include <random>

namespace rm9::files {
namespace {

struct NumberCase {
    double value;
    int decimals;
    char separator;
    int width;
    const char* text;
};

void PrintTo(const NumberCase& c, std::ostream* os)
{
    *os << c.value << " with " << c.decimals << " decimals, '" << c.separator << "', width " << c.width;
}

class NumberTextTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(NumberTextTest, WritesTheNumberTextForm)
{
    const NumberCase& c = GetParam();
    QByteArray out = "<";
    AppendNumberText(out, c.value, c.decimals, QLatin1Char(c.separator), c.width);
    EXPECT_EQ(out, QByteArray("<") + c.text);
}

constexpr double kInf = std::numeric_limits<double>::infinity();

INSTANTIATE_TEST_SUITE_P(
    Values, NumberTextTest,
    ::testing::Values(
        NumberCase{12.5, 2, '.', 0, "12.50"},
        NumberCase{12.5, 2, ',', 0, "12,50"},
        NumberCase{-3.25, 3, '.', 0, "-3.250"},
        NumberCase{1.5, 2, '.', 10, "      1.50"},
        NumberCase{123.4567, 3, '.', 10, "   123.457"},
        // Exact halves round away from zero.
        NumberCase{0.125, 2, '.', 0, "0.13"},
        NumberCase{-0.125, 2, '.', 0, "-0.13"},
        NumberCase{999.9375, 3, ',', 0, "999,938"},
        NumberCase{9.5, 0, '.', 0, "10"},
        NumberCase{-99.5, 0, '.', 0, "-100"},
        NumberCase{0.5, 0, '.', 0, "1"},
        // Nothing left but zeros: no sign.
        NumberCase{-0.0, 2, '.', 0, "0.00"},
        NumberCase{-0.0004, 3, '.', 0, "0.000"},
        // Longer than the field: written whole.
        NumberCase{12345678.5, 3, '.', 10, "12345678.500"},
        // At most 10 significant digits, exponent form past 10 integer digits.
        NumberCase{123456789.125, 3, '.', 0, "123456789.100"},
        NumberCase{12345678901.5, 2, '.', 0, "1.23456789E10"},
        NumberCase{std::numeric_limits<double>::quiet_NaN(), 2, '.', 5, "  NaN"},
        NumberCase{-kInf, 3, '.', 0, "-Inf"}));

// The fast path must give FixedText's text for every value: exact halves,
// millisecond times, values across all magnitudes, both separators.
TEST(NumberText, MatchesFixedText)
{
    std::vector<double> values = {0.0, -0.0, 5e-324, -2.2250738585072014e-308, 1e-3, 0.005, 0.0005, 2.675,
                                  1.005, 99999999.995, 9999999.9995, 1e8, 1e7, 1e10, 9999999999.5,
                                  99999999.99499999, 4503599627370495.5, 1.7976931348623157e308};
    std::mt19937_64 random(20240601);
    for (int i = 0; i < 1000; ++i) {
        values.push_back(static_cast<double>(static_cast<int64_t>(random() % 20000001) - 10000000) / 16.0);
        values.push_back(static_cast<double>(random() % 100000000) / 1000.0);
        const double mantissa = std::uniform_real_distribution<double>(-1.0, 1.0)(random);
        values.push_back(std::ldexp(mantissa, static_cast<int>(random() % 80) - 40));
        values.push_back(std::bit_cast<double>(random()));
    }
    for (const double value : values) {
        for (const int decimals : {0, 1, 2, 3}) {
            for (const char separator : {'.', ','}) {
                QByteArray out;
                AppendNumberText(out, value, decimals, QLatin1Char(separator));
                ASSERT_EQ(out, ToCp1251(FixedText(value, 10, decimals, QLatin1Char(separator))))
                    << value << " with " << decimals << " decimals";
            }
        }
    }
}

// Values where a formatter goes wrong: both zeros, the smallest and largest
// doubles, every power of ten from 1e-12 to 1e11 and its neighbours one unit
// in the last place away, the rounding ties just below each power (9.995,
// 99.9995 ...) and a unit on either side of them, halves that are exact in
// binary, and the edge of ten whole digits.
std::vector<double> NastyValues()
{
    constexpr double kInf = std::numeric_limits<double>::infinity();
    std::vector<double> values = {0.0, -0.0, 5e-324, -5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
                                  -1.7976931348623157e308, kInf, -kInf, std::numeric_limits<double>::quiet_NaN(),
                                  0.125, 0.375, 2.5, 0.0625, 1.0625, 1023.9375, 9999999999.0, 9999999999.4,
                                  9999999999.5, 9999999999.994, 9999999999.995, 9999999999.9995, 1e10, 4294967296.0,
                                  0.1, 0.2, 0.3, 2.675, 1.005, 1.0005, 0.0005, 0.005, 0.05, 0.5};
    for (int e = -12; e <= 11; ++e) {
        const double power = std::pow(10.0, e);
        for (int d = 0; d <= 3; ++d) {
            // The value that rounds up to this power at d decimals: a tie.
            const double tie = power - 0.5 * std::pow(10.0, -d);
            for (const double v : {power, tie})
                values.insert(values.end(), {v, std::nextafter(v, 0.0), std::nextafter(v, kInf)});
        }
    }
    const size_t n = values.size();
    for (size_t i = 0; i < n; ++i)
        values.push_back(-values[i]);
    return values;
}

TEST(NumberText, MatchesFixedTextAtNastyValues)
{
    for (const double value : NastyValues()) {
        for (const int decimals : {0, 1, 2, 3}) {
            for (const char separator : {'.', ','}) {
                for (const int width : {0, 10}) {
                    QByteArray out = "<";
                    AppendNumberText(out, value, decimals, QLatin1Char(separator), width);
                    ASSERT_EQ(out, "<" + ToCp1251(RightAligned(FixedText(value, 10, decimals, QLatin1Char(separator)), width)))
                        << value << " with " << decimals << " decimals, width " << width;
                }
            }
        }
    }
}

// The text graph file is line for line "X<TAB><blank>Y<CR><LF>" in the number
// text form, and both files are the same whether the series is read point by
// point or over the chunks of its store (past a chunk edge, with values that
// take the slow path), across the pieces the files are written in.
TEST(GraphFileBytes, SameFromAStoreAsPointByPoint)
{
    const std::vector<double> nasty = NastyValues();
    // Past a chunk (4096 points) and a piece of the file (65536 points).
    const size_t n = 70000;
    ASSERT_LT(3000 + nasty.size(), n);
    std::vector<channels::Point> points;
    std::mt19937_64 random(99);
    for (size_t i = 0; i < n; ++i)
        points.push_back({static_cast<double>(i) * 0.128, std::uniform_real_distribution<double>(-2e4, 2e4)(random)});
    for (size_t k = 0; k < nasty.size(); ++k)
        points[3000 + k].y = nasty[k];
    points.back().x = 12345678901.25;  // X in the exponent form
    channels::VectorSeries plain;
    plain.ReplaceSorted(points);
    testing_support::StoreSeries stored;
    stored.ReplaceSorted(points);
    for (const char separator : {'.', ','}) {
        QByteArray expected;
        for (const channels::Point& p : points) {
            expected += ToCp1251(FixedText(p.x, 10, 2, QLatin1Char(separator))) + "\t "
                + ToCp1251(FixedText(p.y, 10, 3, QLatin1Char(separator))) + "\r\n";
        }
        EXPECT_EQ(TextGraphBytes(plain, QLatin1Char(separator)), expected);
        EXPECT_EQ(TextGraphBytes(stored, QLatin1Char(separator)), expected);
    }
    const QByteArray binary = BinaryGraphBytes(plain);
    ASSERT_EQ(binary.size(), qsizetype(4 + 16 * n));
    EXPECT_EQ(qFromLittleEndian<qint32>(binary.constData()), qint32(n));
    EXPECT_EQ(std::memcmp(binary.constData() + 4, points.data(), 16 * points.size()), 0);
    EXPECT_EQ(BinaryGraphBytes(stored), binary);
}

struct CombinedCase {
    char separator;
    const char* line;
};

class CombinedSinglePointTest : public ::testing::TestWithParam<CombinedCase> {};

TEST_P(CombinedSinglePointTest, WritesHeadingAndOneLine)
{
    channels::MemoryChannelPanel panel;
    panel.SeriesOf(1).Append(1.5, 123.4567);
    panel.SetMarked(1, true);
    panel.SeriesOf(2).Append(1.0, 2.0);  // not marked: blank
    const QByteArray heading =
        "        x1\t         y1\t         x2\t         y2\t         x3\t         y3\t         x4\t         y4\t "
        "        x5\t         y5\t         x6\t         y6\t         x7\t         y7\t         x8\t         y8\r\n";
    const QByteArray blankGroup = "          \t           \t ";
    EXPECT_EQ(CombinedTextBytes(panel, QLatin1Char(GetParam().separator)),
              heading + GetParam().line + blankGroup.repeated(7) + "\r\n");
}

INSTANTIATE_TEST_SUITE_P(Separators, CombinedSinglePointTest,
                         ::testing::Values(CombinedCase{'.', "      1.50\t    123.457\t "},
                                           CombinedCase{',', "      1,50\t    123,457\t "}));

// The combined text file the slow way: every field through FixedText.
QByteArray CombinedReference(channels::ChannelPanel& panel, QChar separator)
{
    QStringList names;
    for (int k = 1; k <= channels::kChannelCount; ++k)
        names << RightAligned(QStringLiteral("x%1").arg(k), 10) << RightAligned(QStringLiteral("y%1").arg(k), 10);
    QByteArray bytes = ToCp1251(names.join(QStringLiteral("\t "))) + "\r\n";
    const qsizetype lines = CombinedLineCount(panel);
    for (qsizetype i = 0; i < lines; ++i) {
        for (int k = 1; k <= channels::kChannelCount; ++k) {
            const channels::Series& s = panel.SeriesOf(k);
            if (panel.IsMarked(k) && i < s.Count()) {
                bytes += ToCp1251(RightAligned(FixedText(s.X(i), 10, 2, separator), 10)) + "\t "
                    + ToCp1251(RightAligned(FixedText(s.Y(i), 10, 3, separator), 10)) + "\t ";
            } else {
                bytes += QByteArray(10, ' ') + "\t " + QByteArray(10, ' ') + "\t ";
            }
        }
        bytes += "\r\n";
    }
    return bytes;
}

// The combined text file is written in pieces of whole lines; whatever the
// piece size, the pieces together are the file's bytes, with the channels
// running out at different lines, unmarked channels blank, and values whose
// text is longer than its field (exponent forms, NaN) at the pieces' edges.
TEST(CombinedTextFile, PiecesTogetherAreTheFileAtEveryPieceSize)
{
    const std::vector<double> nasty = NastyValues();
    channels::MemoryChannelPanel panel;
    for (int i = 0; i < 50; ++i)
        panel.SeriesOf(3).Append(i * 1e9, nasty[size_t(i * 7) % nasty.size()]);
    for (int i = 0; i < 37; ++i)
        panel.SeriesOf(1).Append(i * 0.125, -i * 1234.5678);
    for (int i = 0; i < 13; ++i)
        panel.SeriesOf(8).Append(i, nasty[size_t(i * 11) % nasty.size()]);
    for (int i = 0; i < 60; ++i)
        panel.SeriesOf(5).Append(i, i);  // not marked: blank
    for (const int k : {1, 3, 8})
        panel.SetMarked(k, true);
    for (const char separator : {'.', ','}) {
        const QByteArray expected = CombinedReference(panel, QLatin1Char(separator));
        EXPECT_EQ(CombinedTextBytes(panel, QLatin1Char(separator)), expected);
        for (const qsizetype lines : {1, 7, 49, 50, 51}) {
            const ByteSource source = CombinedTextSource(panel, QLatin1Char(separator), lines);
            QByteArray all;
            QByteArray piece;
            int pieces = 0;
            for (bool more = true; more; ++pieces) {
                more = source(piece);
                EXPECT_TRUE(piece.endsWith("\r\n")) << lines << " lines a piece, piece " << pieces;
                EXPECT_LE(piece.count("\r\n"), lines + (pieces == 0 ? 1 : 0)) << lines << " lines a piece";
                all += piece;
            }
            EXPECT_EQ(pieces, (50 + lines - 1) / lines) << lines << " lines a piece";
            EXPECT_EQ(all, expected) << lines << " lines a piece, '" << separator << "'";
        }
    }
}

// Past the default piece, through CombinedTextBytes as "Запись" writes it.
TEST(CombinedTextFile, ManyPiecesAreTheFile)
{
    channels::MemoryChannelPanel panel;
    std::mt19937_64 random(3);
    for (qsizetype i = 0; i < kCombinedPieceLines + 3; ++i)
        panel.SeriesOf(2).Append(i * 0.01, std::uniform_real_distribution<double>(-5e3, 5e3)(random));
    panel.SeriesOf(6).Append(1, 2);
    panel.SetMarked(2, true);
    panel.SetMarked(6, true);
    EXPECT_EQ(CombinedTextBytes(panel, QLatin1Char(',')), CombinedReference(panel, QLatin1Char(',')));
}

}  // namespace
}  // namespace rm9::files
