#pragma once

#include <QtGlobal>

#include <array>
#include <limits>

namespace rm9::sensorarray {

// The store's computations and the rounding to Real48 work in extended
// precision; with a narrower long double they would silently compute in
// double and give other results.
static_assert(std::numeric_limits<long double>::digits >= 64,
              "RM-9 needs a long double with a 64-bit significand (x86 extended precision): "
              "build with GCC, Clang or, on Windows, MinGW-w64; MSVC's long double is only a double");

// The six-byte floating-point number of the sensor-array store and its file.
//
// byte 0      biased exponent e (bias 129); e == 0 means zero, whatever the
//             other bytes hold
// bytes 1..4  fraction bits 0..31, least significant first
// byte 5      bits 0..6: fraction bits 32..38; bit 7: sign (1 = negative)
//
// value = (-1)^sign * (1 + f / 2^39) * 2^(e - 129): a 40-bit significand,
// magnitudes from 2^-128 to just under 2^127.
//
// The bytes are kept as they were read, so a file passes through load and
// save unchanged even where a zero carries stray fraction bytes.
class Real48 {
public:
    using Bytes = std::array<quint8, 6>;

    Real48() = default;  // zero: six zero bytes
    static Real48 FromBytes(const Bytes& bytes);

    // Rounds the significand to 40 bits, to nearest with ties away from
    // zero; a magnitude below 2^-128 after rounding becomes zero. Throws
    // FloatingPointOverflow when the rounded magnitude reaches 2^127, and for
    // NaN and infinities, which the format cannot hold either.
    static Real48 FromValue(long double value);

    // Exact.
    long double Value() const;
    bool IsZero() const { return bytes_[0] == 0; }
    const Bytes& RawBytes() const { return bytes_; }

    friend bool operator==(const Real48&, const Real48&) = default;

private:
    Bytes bytes_{};
};

}  // namespace rm9::sensorarray
