/*
 * Derives the names of a save's files from one graph file name and compares them with a table,
 * then checks the way back from a binary file's extension to its channel. A row runs through four
 * functions at once, so it fixes the extension and the three derived names together. Only strings
 * are handled, and no file is opened.
 */
#include "files/GraphFileName.h"

#include <gtest/gtest.h>

namespace rm9::files {
namespace {

struct NameCase {
    const char* graphFileName;
    const char* extension;
    const char* binary3;  // channel 3's files
    const char* text3;
    const char* combined;
};

class GraphFileNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(GraphFileNameTest, DerivesEveryFileFromTheGraphFileName)
{
    const NameCase& c = GetParam();
    const QString name = QString::fromUtf8(c.graphFileName);
    EXPECT_EQ(ExtensionOf(name), QString::fromUtf8(c.extension));
    EXPECT_EQ(BinaryGraphFileName(name, 3), QString::fromUtf8(c.binary3));
    EXPECT_EQ(TextGraphFileName(name, 3), QString::fromUtf8(c.text3));
    EXPECT_EQ(CombinedTextFileName(name), QString::fromUtf8(c.combined));
}

// The extension starts at the last dot after the last slash, backslash or colon. In
// D:\lab.old\run5 the dot belongs to the folder, so .g03 is appended. A lone final dot is replaced
// too: run. gives run.g03.
INSTANTIATE_TEST_SUITE_P(
    Names, GraphFileNameTest,
    ::testing::Values(
        NameCase{R"(D:\lab\run5.c01)", ".c01", R"(D:\lab\run5.g03)", R"(D:\lab\run5.c03)", R"(D:\lab\run5.all)"},
        NameCase{R"(D:\lab\run5)", "", R"(D:\lab\run5.g03)", R"(D:\lab\run5.c03)", R"(D:\lab\run5.all)"},
        NameCase{R"(D:\lab.old\run5)", "", R"(D:\lab.old\run5.g03)", R"(D:\lab.old\run5.c03)", R"(D:\lab.old\run5.all)"},
        NameCase{"/home/lab.old/run5", "", "/home/lab.old/run5.g03", "/home/lab.old/run5.c03", "/home/lab.old/run5.all"},
        NameCase{"/home/lab/Запуск.g07", ".g07", "/home/lab/Запуск.g03", "/home/lab/Запуск.c03", "/home/lab/Запуск.all"},
        NameCase{"D:run.x:y", "", "D:run.x:y.g03", "D:run.x:y.c03", "D:run.x:y.all"},
        NameCase{"data.tar.gz", ".gz", "data.tar.g03", "data.tar.c03", "data.tar.all"},
        NameCase{"run.", ".", "run.g03", "run.c03", "run.all"},
        NameCase{"", "", ".g03", ".c03", ".all"}));

// 0 means no channel. Case and both digits count, so .G01, .g5 and .g055 give 0.
TEST(ChannelOfBinaryExtension, ComparesExactly)
{
    const struct {
        const char* extension;
        int channel;
    } cases[] = {{".g01", 1}, {".g05", 5}, {".g08", 8}, {".G01", 0}, {".g09", 0}, {".g00", 0},
                 {".g5", 0},  {".c05", 0}, {".g055", 0}, {"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(ChannelOfBinaryExtension(QString::fromUtf8(c.extension)), c.channel) << c.extension;
}

}  // namespace
}  // namespace rm9::files
