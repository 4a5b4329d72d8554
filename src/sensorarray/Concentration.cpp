#include "sensorarray/Concentration.h"

#include "common/Errors.h"
#include "common/Prompts.h"
#include "sensorarray/IonStore.h"


#include <cmath>

namespace rm9::sensorarray {

namespace {

constexpr int kAxisSize = 12;

// The pK axis and the pNH4 axis are the same falling values.
constexpr long double kAxisDecimals[kAxisSize] = {3.1L, 3.0L, 2.9L, 2.8L, 2.7L, 2.6L,
                                                  2.5L, 2.4L, 2.3L, 2.2L, 2.1L, 2.0L};

// dV in the unit of the potentials; row k belongs to pNH4 axis value k,
// column j to pK axis value j. Not monotonic everywhere; used as it is.
constexpr long double kDVDecimals[kAxisSize][kAxisSize] = {
    {-5.5L, -4.5L, -3.5L, -1.5L, 1.1L, 2.8L, 4.3L, 6.2L, 8.9L, 10.8L, 13.6L, 16.7L},
    {-1.0L, 0.0L, 1.0L, 2.0L, 4.9L, 6.4L, 8.0L, 9.8L, 12.3L, 14.0L, 16.6L, 19.5L},
    {3.5L, 4.5L, 5.5L, 5.5L, 8.7L, 10.0L, 11.7L, 13.4L, 15.7L, 17.2L, 19.6L, 22.3L},
    {8.7L, 9.2L, 9.7L, 9.8L, 12.6L, 13.9L, 15.5L, 17.0L, 19.1L, 20.4L, 22.8L, 25.2L},
    {12.8L, 13.4L, 14.0L, 14.5L, 16.9L, 18.0L, 19.7L, 20.8L, 22.7L, 23.8L, 26.0L, 28.2L},
    {17.9L, 18.1L, 18.3L, 18.7L, 20.7L, 21.8L, 23.4L, 24.6L, 26.2L, 27.0L, 29.2L, 31.3L},
    {22.2L, 22.3L, 22.4L, 22.5L, 25.0L, 25.6L, 27.1L, 28.1L, 29.8L, 30.4L, 32.5L, 34.6L},
    {27.8L, 27.4L, 27.0L, 27.6L, 29.5L, 30.2L, 31.6L, 32.0L, 33.7L, 34.4L, 36.5L, 38.1L},
    {32.2L, 31.9L, 31.6L, 32.4L, 33.9L, 34.7L, 35.9L, 36.7L, 38.1L, 38.7L, 40.4L, 41.8L},
    {37.1L, 36.8L, 36.5L, 36.9L, 38.3L, 39.2L, 40.1L, 40.9L, 41.9L, 42.5L, 44.2L, 45.5L},
    {42.0L, 41.6L, 41.2L, 41.7L, 43.0L, 43.5L, 44.3L, 45.2L, 46.0L, 46.5L, 47.8L, 49.1L},
    {46.1L, 46.5L, 45.9L, 45.9L, 47.2L, 48.1L, 48.6L, 49.6L, 50.1L, 50.7L, 52.2L, 52.9L},
};

// The tables as the nearest Real48 values, the form in which they are held.
struct Tables {
    long double axis[kAxisSize];
    long double dv[kAxisSize][kAxisSize];
    Tables()
    {
        for (int i = 0; i < kAxisSize; ++i) {
            axis[i] = Real48::FromValue(kAxisDecimals[i]).Value();
            for (int j = 0; j < kAxisSize; ++j)
                dv[i][j] = Real48::FromValue(kDVDecimals[i][j]).Value();
        }
    }
};

const Tables& TheTables()
{
    static const Tables tables;
    return tables;
}

long double Rounded(long double value)
{
    return Real48::FromValue(value).Value();
}

// The table interpolated to pK in row k.
long double RowAtPK(const Tables& t, int k, const PKBracket& b)
{
    return Rounded(t.dv[k][b.lo] + ((t.dv[k][b.lo + 1] - t.dv[k][b.lo]) * b.percent) * 0.01L);
}

// 10^x, evaluated as e^(x ln 10) in extended precision.
long double PowerOfTen(long double x)
{
    return std::exp(x * std::log(10.0L));
}

}  // namespace

std::optional<PKBracket> FindPKBracket(Real48 pK)
{
    const Tables& t = TheTables();
    const long double v = pK.Value();
    for (int i = 0; i + 1 < kAxisSize; ++i) {
        if (t.axis[i + 1] <= v && v <= t.axis[i]) {
            const long double share = ((t.axis[i] - v) / (t.axis[i] - t.axis[i + 1])) * 100.0L;
            // Default rounding mode: to nearest, a half to the even neighbour.
            return PKBracket{i, static_cast<int>(std::nearbyint(share))};
        }
    }
    return std::nullopt;
}

long double LookupPNH4(Real48 pK, Real48 dV, Prompts& prompts)
{
    const std::optional<PKBracket> bracket = FindPKBracket(pK);
    if (!bracket) {
        prompts.Error(QStringLiteral("pK вне таблицы"));
        return 0.0L;
    }
    const Tables& t = TheTables();
    const long double d = dV.Value();
    long double column[101];  // the dV of each hundredth of a pNH4 step
    for (int k = 0; k + 1 < kAxisSize; ++k) {
        const long double u = RowAtPK(t, k, *bracket);
        const long double w = RowAtPK(t, k + 1, *bracket);
        for (int m = 0; m <= 100; ++m)
            column[m] = Rounded(u + ((w - u) * 0.01L) * m);
        for (int m = 0; m < 100; ++m) {
            const long double a = column[m];
            const long double b = column[m + 1];
            if ((a <= d && d <= b) || (b <= d && d <= a))
                return Rounded(t.axis[k] + ((t.axis[k + 1] - t.axis[k]) * 0.01L) * m);
        }
    }
    prompts.Error(QStringLiteral("dV вне таблицы"));
    return 0.0L;
}

void IonStore::ComputeResults(Prompts& prompts)
{
    const IonRow& ek1 = Potentials(Step::Ek1);
    const IonRow& ek2 = Potentials(Step::Ek2);
    const IonRow& ex1 = Potentials(Step::Ex1);
    const IonRow& ex2 = Potentials(Step::Ex2);
    // Written in place, element by element: a failure keeps what was stored before it.
    IonRow& slopes = results_.slopes;
    IonRow& conc = results_.concentrations;
    const long double log10Of2_5 = std::log10(2.5L);
    const long double ln10 = std::log(10.0L);
    for (int i = 0; i < kIonCount; ++i) {
        slopes[i] = Real48::FromValue((ek2[i].Value() - ek1[i].Value()) / log10Of2_5);
        if (slopes[i].IsZero()) {
            conc[i] = Real48();
            continue;
        }
        // 10 ml of analyte into 50 ml of solution "1": c = 6 r - 5.
        const long double power = std::exp(((ex2[i].Value() - ex1[i].Value()) * ln10) / slopes[i].Value());
        conc[i] = Real48::FromValue(6.0L * power - 5.0L);
    }
    results_.cK = Real48::FromValue((conc[0].Value() * (1.0L / 6.0L) + 5.0L / 6.0L) * 0.001L);
    if (results_.cK.Value() <= 0.0L)
        throw InvalidFloatingPointOperation();
    results_.pK = Real48::FromValue(-std::log10(results_.cK.Value()));
    const Real48 dV = Real48::FromValue(ex2[1].Value() - ex1[1].Value());
    results_.pNH4 = Real48::FromValue(LookupPNH4(results_.pK, dV, prompts));
    conc[1] = Real48::FromValue(PowerOfTen(-results_.pNH4.Value()) * 6.0L * 1000.0L - 5.0L);
}

}  // namespace rm9::sensorarray
