// The typed-number rule on any text: it never yields NaN, a number it takes
// is taken again from its own 17-digit form (where the rule accepts that
// form) with the same value, the number formats hold for it, and a typed
// cell stores it or refuses it with the program's error.

#include "FuzzSupport.h"
#include "common/Errors.h"
#include "common/NumberText.h"
#include "sensorarray/IonStore.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>

using namespace rm9;

namespace {

void Check(const QString& text, int column, int row)
{
    const std::optional<double> value = ParseNumber(text);
    const std::optional<double> again = ParseNumber(text);
    RM9_FUZZ_CHECK(value.has_value() == again.has_value());
    if (value) {
        RM9_FUZZ_CHECK(!std::isnan(*value));
        RM9_FUZZ_CHECK(std::bit_cast<quint64>(*value) == std::bit_cast<quint64>(*again));
        if (std::isfinite(*value)) {
            const std::optional<double> back = ParseNumber(QString::number(*value, 'g', 17));
            RM9_FUZZ_CHECK(!back || *back == *value);
        }
        for (const QChar separator : {QLatin1Char('.'), QLatin1Char(',')}) {
            (void)FixedText(*value, 10, 2, separator);
            (void)FixedText(*value, 4, 1, separator);
            (void)ScientificText(*value, 3, 2, separator);
            (void)GeneralExponentText(*value, 15, separator);
        }
    }
    sensorarray::IonStore store;
    try {
        const bool stored = store.CommitCell(column, row, text);
        RM9_FUZZ_CHECK(!stored || value.has_value());
    } catch (const FloatingPointOverflow&) {
        RM9_FUZZ_CHECK(value.has_value());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const int column = in.ConsumeIntegralInRange(0, 5);
    const int row = in.ConsumeIntegralInRange(1, 4);
    const std::string raw = in.ConsumeRemainingBytesAsString();
    // As typed (UTF-8) and byte by byte, so every Latin-1 character is met.
    Check(QString::fromUtf8(raw.data(), qsizetype(raw.size())), column, row);
    Check(QString::fromLatin1(raw.data(), qsizetype(raw.size())), column, row);
    return 0;
}
