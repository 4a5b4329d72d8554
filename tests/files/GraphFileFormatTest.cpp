#include "files/GraphFileFormat.h"

#include "common/Cp1251.h"
#include "common/NumberText.h"
#include "support/NastyNumbers.h"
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

// The text graph file is line for line "X<TAB><blank>Y<CR><LF>" in the number
// text form, and both files are the same whether the series is read point by
// point or over the chunks of its store (past a chunk edge, with values that
// take the slow path), across the pieces the files are written in.
TEST(GraphFileBytes, SameFromAStoreAsPointByPoint)
{
    const std::vector<double> nasty = testing_support::NastyValues();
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
    const std::vector<double> nasty = testing_support::NastyValues();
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
