/*
 * Checks ReportBytes against a complete report held byte for byte: a table of cell texts, a fixed
 * time and a Russian locale go in, and Windows-1251 text with CR LF line ends must come out. The
 * cells are ready-made strings, so layout and encoding are under test here, not number formatting.
 */
#include "sensorarray/IonReport.h"

#include <gtest/gtest.h>

namespace rm9::sensorarray {
namespace {

// Rows come in grid order: ion names, the four potential rows, concentrations, slopes.
GridTexts Grid(std::array<std::array<const char*, kIonCount>, kGridRows> rows)
{
    GridTexts cells;
    for (int r = 0; r < kGridRows; ++r)
        for (int c = 0; c < kIonCount; ++c)
            cells[r][c] = QString::fromUtf8(rows[r][c]);
    return cells;
}

TEST(ReportBytes, NineLinesInWindows1251WithCrLf)
{
    const GridTexts cells = Grid({{
        {" K", " NH4", " NO3", " Ca", " H2PO4", " pH"},
        {"100.0", "80.0", "-50.0", "20.0", "-120.0", "150.0"},
        {"0.0", "0.0", "0.0", "0.0", "0.0", "0.0"},
        {"1.235E4", "0.0", "0.0", "0.0", "0.0", "-0.1"},
        {"0.0", "0.0", "0.0", "0.0", "0.0", "0.0"},
        {"0.00E+00", "1.24E-03", "-4.40E-03", "0.00E+00", "0.00E+00", "0.00E+00"},
        // a typed text longer than the field shifts the rest of its line
        {"55.3", "-55.3", "123456789012", "27.6", "", "1.0"},
    }});
    const QDateTime now(QDate(2024, 3, 5), QTime(9, 7, 3));

    // A line label takes nine characters and a cell is right-aligned in ten, so the first value
    // ends at character 19. The 12-digit text overruns its field by two without being cut, and the
    // empty cell still takes ten blanks.
    const QByteArray expected =
        // " Отчет об измерениях на приборе Ривомер-9(Гексатон) "
        "\x20\xCE\xF2\xF7\xE5\xF2\x20\xEE\xE1\x20\xE8\xE7\xEC\xE5\xF0\xE5\xED\xE8\xFF\xF5\x20\xED\xE0\x20"
        "\xEF\xF0\xE8\xE1\xEE\xF0\xE5\x20\xD0\xE8\xE2\xEE\xEC\xE5\xF0\x2D\x39\x28\xC3\xE5\xEA\xF1\xE0\xF2"
        "\xEE\xED\x29\x20"
        "05.03.2024   09:07:03\r\n"
        "\r\n"
        "                  K       NH4       NO3        Ca     H2PO4        pH\r\n"
        "Ek1           100.0      80.0     -50.0      20.0    -120.0     150.0  mV\r\n"
        "Ek2             0.0       0.0       0.0       0.0       0.0       0.0  mV\r\n"
        "Ex1         1.235E4       0.0       0.0       0.0       0.0      -0.1  mV\r\n"
        "Ex2             0.0       0.0       0.0       0.0       0.0       0.0  mV\r\n"
        "\xD0\xE5\xE7\xF3\xEB\xFC\xF2\xE0\xF2"  // "Результат"
        "  0.00E+00  1.24E-03 -4.40E-03  0.00E+00  0.00E+00  0.00E+00"
        "\x20\xEA\xEE\xED\xF6\r\n"               // " конц"
        "\xCA\xF0\xF3\xF2\xE8\xE7\xED\xE0\x20"  // "Крутизна "
        "      55.3     -55.3123456789012      27.6                 1.0  mV\r\n";

    EXPECT_EQ(ReportBytes(cells, now, QLocale(QLocale::Russian, QLocale::Russia)), expected);
}

}  // namespace
}  // namespace rm9::sensorarray
