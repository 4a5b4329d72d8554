#include "sensorarray/Real48.h"

#include "common/Errors.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace rm9::sensorarray {

namespace {
constexpr int kBias = 129;
constexpr std::uint64_t kHiddenBit = std::uint64_t{1} << 39;
}  // namespace

Real48 Real48::FromBytes(const Bytes& bytes)
{
    Real48 r;
    r.bytes_ = bytes;
    return r;
}

Real48 Real48::FromValue(long double value)
{
    if (!std::isfinite(value))
        throw FloatingPointOverflow();
    if (value == 0.0L)
        return Real48();

    int exponent2 = 0;
    // |value| = m * 2^exponent2 with m in [0.5, 1); m * 2^64 is a whole number
    // because the extended format's significand has 64 bits.
    const long double m = std::frexp(std::fabs(value), &exponent2);
    const auto bits = static_cast<std::uint64_t>(std::ldexp(m, 64));
    std::uint64_t significand = bits >> 24;  // 40 bits, in [2^39, 2^40)
    if ((bits & 0xFFFFFFu) >= 0x800000u)
        ++significand;  // the dropped 24 bits are half a unit or more
    // value = (2m) * 2^(exponent2 - 1), so e - 129 = exponent2 - 1.
    int e = exponent2 + kBias - 1;
    if (significand == (kHiddenBit << 1)) {
        significand >>= 1;
        ++e;
    }
    if (e < 1)
        return Real48();
    if (e > 255)
        throw FloatingPointOverflow();

    const std::uint64_t fraction = significand - kHiddenBit;
    Real48 r;
    r.bytes_[0] = static_cast<quint8>(e);
    for (int i = 0; i < 4; ++i)
        r.bytes_[1 + i] = static_cast<quint8>(fraction >> (8 * i));
    r.bytes_[5] = static_cast<quint8>((fraction >> 32) & 0x7Fu);
    if (std::signbit(value))
        r.bytes_[5] |= 0x80u;
    return r;
}

long double Real48::Value() const
{
    if (bytes_[0] == 0)
        return 0.0L;
    std::uint64_t fraction = bytes_[5] & 0x7Fu;
    for (int i = 4; i >= 1; --i)
        fraction = (fraction << 8) | bytes_[i];
    const long double magnitude =
        std::ldexp(static_cast<long double>(kHiddenBit + fraction), bytes_[0] - kBias - 39);
    return (bytes_[5] & 0x80u) ? -magnitude : magnitude;
}

}  // namespace rm9::sensorarray
