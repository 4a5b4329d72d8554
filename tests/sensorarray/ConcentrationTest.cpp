/*
 * Checks the ion calculation against known numbers: potentials go into an IonStore, ComputeResults
 * turns them into slopes and concentrations, and these are read back through Results and CellText.
 * The slope is (Ek2 - Ek1) / log10(2.5), and for the ions other than NH4 the concentration is 6 x
 * 10^((Ex2 - Ex1) / slope) - 5. The K concentration then leads to cK and pK, and pK picks the
 * place in a table where the NH4 change is looked up to give pNH4. FindPKBracket and LookupPNH4
 * are also tried alone at the table's edges. The last two tests pin which results are already
 * stored when an error stops the run.
 */
#include "common/Errors.h"
#include "sensorarray/Concentration.h"
#include "sensorarray/IonStore.h"

#include <gtest/gtest.h>

#include "support/FakePrompts.h"

namespace rm9::sensorarray {
namespace {

using testing_support::FakePrompts;

Real48 R(long double value)
{
    return Real48::FromValue(value);
}

// Rounds six potentials to Real48, in the order of the grid's columns: K, NH4, NO3, Ca, H2PO4, pH.
IonRow Row(std::array<long double, kIonCount> values)
{
    IonRow row;
    for (int i = 0; i < kIonCount; ++i)
        row[i] = R(values[i]);
    return row;
}

TEST(ComputeResults, AllPotentialsZero)
{
    IonStore store;
    FakePrompts prompts;
    store.ComputeResults(prompts);
    EXPECT_TRUE(prompts.boxes.isEmpty()) << prompts.boxes.join('|').toStdString();
    for (int i = 0; i < kIonCount; ++i) {
        EXPECT_TRUE(store.Results().slopes[i].IsZero()) << i;
        // NH4 is left out because its concentration comes from the table even when its slope is
        // zero. The other ions get 0 for a zero slope instead of a division by it.
        if (i != 1) {
            EXPECT_TRUE(store.Results().concentrations[i].IsZero()) << i;
        }
    }
    // cK is (5 + K concentration) / 6 x 0.001, here 0.000833, and pK is its negated decimal
    // logarithm, 3.0792.
    EXPECT_NEAR(store.Results().cK.Value(), 5.0L / 6.0L * 0.001L, 1e-15);
    EXPECT_NEAR(store.Results().pK.Value(), 3.0792L, 5e-5);
    // Pair 0 runs from 3.1 down to 3.0. The second number is how far pK lies into the pair, in
    // hundredths of it: (3.1 - 3.0792) / 0.1 = 0.208, rounded to 21.
    EXPECT_EQ(FindPKBracket(store.Results().pK), (PKBracket{0, 21}));
    // dV = 0 in the row pair 3.0/2.9 at m = 17
    EXPECT_NEAR(store.Results().pNH4.Value(), 2.983L, 1e-10);
    // 6 x 1000 x 10^-2.983 - 5 = 1.2395; the cell text shows a thousandth of that.
    EXPECT_NEAR(store.Results().concentrations[1].Value(), 1.2395L, 5e-5);
    EXPECT_EQ(store.CellText(1, 5, QLatin1Char('.')), QStringLiteral("1.24E-03"));
}

TEST(ComputeResults, WorkedCase)
{
    IonStore store;
    // Traced for K: the slope is 22 / 0.39794 = 55.28, and the concentration 6 x 10^(9 / 55.28) -
    // 5 = 3.7286.
    store.Potentials(Step::Ek1) = Row({100, 80, -50, 20, -120, 150});
    store.Potentials(Step::Ek2) = Row({122, 101.9L, -72, 31, -141, 170});
    store.Potentials(Step::Ex1) = Row({101, 81, -49, 21, -119, 151});
    store.Potentials(Step::Ex2) = Row({110, 95, -60, 25, -130, 160});
    FakePrompts prompts;
    store.ComputeResults(prompts);
    EXPECT_TRUE(prompts.boxes.isEmpty()) << prompts.boxes.join('|').toStdString();

    const long double slopes[kIonCount] = {55.28L, 55.03L, -55.28L, 27.64L, -52.77L, 50.26L};
    // The NH4 value is 6000 x 10^-2.707 - 5 = 6.7802. The formula of the other ions would give
    // about 5.78 from its change of 14 and slope of 55.03, so this number tells the two ways
    // apart.
    const long double concentrations[kIonCount] = {3.7286L, 6.7802L, 4.4868L, 3.3725L, 4.6961L, 4.0620L};
    for (int i = 0; i < kIonCount; ++i) {
        EXPECT_NEAR(store.Results().slopes[i].Value(), slopes[i], 0.005) << i;
        EXPECT_NEAR(store.Results().concentrations[i].Value(), concentrations[i], 5e-5) << i;
    }
    EXPECT_NEAR(store.Results().cK.Value(), 0.0014548L, 5e-8);
    EXPECT_NEAR(store.Results().pK.Value(), 2.8372L, 5e-5);
    EXPECT_EQ(FindPKBracket(store.Results().pK), (PKBracket{2, 63}));
    // dV = 14.0 in the row pair 2.8/2.7 at m = 93
    EXPECT_NEAR(store.Results().pNH4.Value(), 2.707L, 1e-10);
}

// One electrode (NO3) with K and NH4 left at zero, so the lookup succeeds.
struct ElectrodeCase {
    const char* name;
    long double ek1, ek2, ex1, ex2;
    long double slope;
    long double conc;
};

// GoogleTest finds this by argument type and prints the case's name in messages; without it the
// struct would be dumped as raw bytes.
void PrintTo(const ElectrodeCase& c, std::ostream* os)
{
    *os << c.name;
}


class SingleElectrode : public testing::TestWithParam<ElectrodeCase> {};

TEST_P(SingleElectrode, SlopeAndConcentration)
{
    const ElectrodeCase& c = GetParam();
    IonStore store;
    store.Potentials(Step::Ek1)[2] = R(c.ek1);
    store.Potentials(Step::Ek2)[2] = R(c.ek2);
    store.Potentials(Step::Ex1)[2] = R(c.ex1);
    store.Potentials(Step::Ex2)[2] = R(c.ex2);
    FakePrompts prompts;
    store.ComputeResults(prompts);
    EXPECT_TRUE(prompts.boxes.isEmpty());
    EXPECT_NEAR(store.Results().slopes[2].Value(), c.slope, 5e-5);
    EXPECT_NEAR(store.Results().concentrations[2].Value(), c.conc, 5e-5);
}

// In the last case the slope is 20 / 0.39794 = 50.2588 and the power 10^(-50 / 50.2588) = 0.1012,
// so 6 x 0.1012 - 5 = -4.39. The negative result is stored as it is, with no message.
INSTANTIATE_TEST_SUITE_P(Table, SingleElectrode, testing::Values(
    ElectrodeCase{"ZeroSlopeGivesZero", 10, 10, 0, 30, 0, 0},
    ElectrodeCase{"NegativeSlope", -50, -72, -49, -60, -55.2847, 4.4868},
    ElectrodeCase{"PowerBelowFiveSixthsGivesNegative", 0, 20, 0, -50, 50.2588, -4.3928}),
    [](const testing::TestParamInfo<ElectrodeCase>& info) { return std::string(info.param.name); });

// A lookup failure is shown once; the NH4 concentration becomes 6 x 1000 - 5.
struct LookupFailureCase {
    const char* name;
    long double kEk2;     // K electrode: Ek1 = Ex1 = 0
    long double kEx2;
    long double nh4Ex2;   // NH4 electrode: Ex1 = 0
    const char* box;
};

void PrintTo(const LookupFailureCase& c, std::ostream* os)
{
    *os << c.name;
}


class LookupFailure : public testing::TestWithParam<LookupFailureCase> {};

// Comparing with a list of one text also proves that a failed pK lookup does not go on to report
// dV. With pNH4 at 0 the factor 10^-pNH4 is 1, which is where 5995 comes from.
TEST_P(LookupFailure, ShowsOneMessageAndSetsNH4To5995)
{
    const LookupFailureCase& c = GetParam();
    IonStore store;
    store.Potentials(Step::Ek2)[0] = R(c.kEk2);
    store.Potentials(Step::Ex2)[0] = R(c.kEx2);
    store.Potentials(Step::Ex2)[1] = R(c.nh4Ex2);
    FakePrompts prompts;
    store.ComputeResults(prompts);
    EXPECT_EQ(prompts.boxes, QStringList{QString::fromUtf8(c.box)});
    EXPECT_TRUE(store.Results().pNH4.IsZero());
    EXPECT_EQ(store.Results().concentrations[1].Value(), 5995.0L);
    // One thousandth of it, formatted in extended precision.
    EXPECT_EQ(store.CellText(1, 5, QLatin1Char('.')), QStringLiteral("5.99E+00"));
}

// In PotassiumSlopeSmall the slope is 10 / 0.39794 = 25.13, the power 15.6 and cK 0.0156, so pK is
// about 1.81, past the table's end at 2.0.
INSTANTIATE_TEST_SUITE_P(Table, LookupFailure, testing::Values(
    // K concentration about 581: pK about 1.01
    LookupFailureCase{"PotassiumTooHigh", 20, 100, 0, "Error: pK вне таблицы"},
    // K concentration about -1.2: pK about 3.2
    LookupFailureCase{"PotassiumTooLow", 20, -10, 0, "Error: pK вне таблицы"},
    // Ek1 = 0, Ek2 = 10, Ex1 = 0, Ex2 = 30 on the K electrode
    LookupFailureCase{"PotassiumSlopeSmall", 10, 30, 0, "Error: pK вне таблицы"},
    // pK about 3.08 is inside; an NH4 change of 60 is above every dV
    LookupFailureCase{"NH4ChangeAboveTable", 0, 0, 60, "Error: dV вне таблицы"}),
    [](const testing::TestParamInfo<LookupFailureCase>& info) { return std::string(info.param.name); });

struct BracketCase {
    long double pK;
    // Empty when pK lies outside the table, which reaches from 3.1 down to 2.0.
    std::optional<PKBracket> bracket;
};

class PKBrackets : public testing::TestWithParam<BracketCase> {};

// 3.0 belongs to two pairs, as the end of pair 0 and the start of pair 1; the expected answer is
// pair 0 at 100, not pair 1 at 0.
TEST_P(PKBrackets, BothBoundsInclusiveFirstPairWins)
{
    EXPECT_EQ(FindPKBracket(R(GetParam().pK)), GetParam().bracket);
}

INSTANTIATE_TEST_SUITE_P(Table, PKBrackets, testing::Values(
    BracketCase{3.1L, PKBracket{0, 0}},
    BracketCase{3.0L, PKBracket{0, 100}},
    BracketCase{2.0L, PKBracket{10, 100}},
    BracketCase{2.96L, PKBracket{1, 40}},
    BracketCase{3.11L, std::nullopt},
    BracketCase{1.99L, std::nullopt}));

TEST(LookupPNH4, TableEdges)
{
    FakePrompts prompts;
    // pK 3.1, F = 0: the first column as it stands; dV -5.5 is its first value.
    EXPECT_NEAR(LookupPNH4(R(3.1L), R(-5.5L), prompts), 3.1L, 1e-10);
    // pK 2.0, F = 100 in the pair 2.1/2.0: the last column; dV 52.88 lies in
    // the last step of the last row pair (49.1 to 52.9), taken at m = 99.
    EXPECT_NEAR(LookupPNH4(R(2.0L), R(52.88L), prompts), 2.001L, 1e-10);
    EXPECT_TRUE(prompts.boxes.isEmpty()) << prompts.boxes.join('|').toStdString();
}

// The nines mark results that the run has not reached. Each ion's slope and then its concentration
// is stored before the next ion is begun, so the error at Ca leaves K, NH4 and NO3 done, Ca with a
// new slope only, and the rest untouched.
TEST(ComputeResultsFailure, OverflowStopsAndKeepsWhatWasStored)
{
    IonStore store;
    const IonRow nine = Row({9, 9, 9, 9, 9, 9});
    store.SetResults({nine, nine, R(9), R(9), R(9)});
    // Ca: a slope of half a unit against a change of 50 is 10^99.5.
    store.Potentials(Step::Ek2)[3] = R(0.2L);
    store.Potentials(Step::Ex2)[3] = R(50);
    FakePrompts prompts;
    EXPECT_THROW(store.ComputeResults(prompts), FloatingPointOverflow);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(store.Results().slopes[i].IsZero()) << i;
        EXPECT_TRUE(store.Results().concentrations[i].IsZero()) << i;
    }
    EXPECT_NEAR(store.Results().slopes[3].Value(), 0.2L / std::log10(2.5L), 1e-10);
    for (int i = 3; i < kIonCount; ++i)
        EXPECT_EQ(store.Results().concentrations[i], R(9)) << i;
    EXPECT_EQ(store.Results().slopes[4], R(9));
    EXPECT_EQ(store.Results().slopes[5], R(9));
    EXPECT_EQ(store.Results().cK, R(9));
    EXPECT_EQ(store.Results().pNH4, R(9));
}

// The slope is about 0.5, and the power underflows to 0 without an error. That makes the
// concentration 6 x 0 - 5 = -5 and cK no longer positive, so it is the logarithm for pK that
// throws, before pK or pNH4 is written.
TEST(ComputeResultsFailure, PotassiumPowerUnderflowFailsTheLogarithm)
{
    IonStore store;
    store.SetResults({.pK = R(9), .pNH4 = R(9)});
    store.Potentials(Step::Ek2)[0] = R(0.2L);
    store.Potentials(Step::Ex2)[0] = R(-100);  // 10^-199: the K concentration rounds to -5
    FakePrompts prompts;
    EXPECT_THROW(store.ComputeResults(prompts), InvalidFloatingPointOperation);
    EXPECT_EQ(store.Results().concentrations[0].Value(), -5.0L);
    EXPECT_LE(store.Results().cK.Value(), 0.0L);
    EXPECT_EQ(store.Results().pK, R(9));
    EXPECT_EQ(store.Results().pNH4, R(9));
    EXPECT_TRUE(prompts.boxes.isEmpty());
}

}  // namespace
}  // namespace rm9::sensorarray
