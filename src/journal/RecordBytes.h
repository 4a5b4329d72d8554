/*
 * Turns values into bytes and back so that a block reads the same on machines of either byte
 * order. The Put functions append to a vector or write through a pointer, and Cursor takes the
 * same forms off a payload in the order they were put. Signed numbers pass through ZigZag before
 * the varint and through UnZigZag after it, so small negative ones stay short too.
 */
#pragma once

// The byte codecs of the crash journal, internal to rm9_journal: little-endian
// integers and floats, varints, zigzag, and a cursor that checks every read
// against the end of its payload.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace rm9::journal {

template <typename T>
inline void PutLe(std::vector<unsigned char>& out, T value)
{
    unsigned char b[sizeof(T)];
    std::memcpy(b, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(b, b + sizeof(T));
    out.insert(out.end(), b, b + sizeof(T));
}

// The caller must have sizeof(T) bytes of room at `at`; the result points just past them, ready
// for the next field.
template <typename T>
inline unsigned char* PutLeAt(unsigned char* at, T value)
{
    std::memcpy(at, &value, sizeof(T));
    if constexpr (std::endian::native == std::endian::big)
        std::reverse(at, at + sizeof(T));
    return at + sizeof(T);
}

// Seven bits a byte, lowest first, with the top bit set on all but the last: 300 becomes 0xAC
// 0x02.
inline void PutVarint(std::vector<unsigned char>& out, quint64 v)
{
    while (v >= 0x80) {
        out.push_back(static_cast<unsigned char>(v | 0x80));
        v >>= 7;
    }
    out.push_back(static_cast<unsigned char>(v));
}

// A text: varint length, UTF-8.
inline void PutText(std::vector<unsigned char>& out, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    PutVarint(out, static_cast<quint64>(utf8.size()));
    out.insert(out.end(), utf8.begin(), utf8.end());
}

// 0, -1, 1, -2 become 0, 1, 2, 3: v >> 63 is all ones for a negative value and flips the shifted
// bits.
inline quint64 ZigZag(qint64 v)
{
    return (static_cast<quint64>(v) << 1) ^ static_cast<quint64>(v >> 63);
}

inline qint64 UnZigZag(quint64 v)
{
    return static_cast<qint64>(v >> 1) ^ -static_cast<qint64>(v & 1);
}

inline void PutLe32(char* at, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<char>(v >> (8 * i));
}

// Reads records of one payload; every read is checked against its end.
class Cursor {
public:
    Cursor(const char* p, qsizetype n) : p_(reinterpret_cast<const unsigned char*>(p)), end_(p_ + n) {}
    bool AtEnd() const { return p_ == end_; }
    bool Byte(unsigned char& b)
    {
        if (p_ == end_)
            return false;
        b = *p_++;
        return true;
    }
    template <typename T>
    bool Le(T& v)
    {
        if (end_ - p_ < static_cast<qsizetype>(sizeof(T)))
            return false;
        unsigned char b[sizeof(T)];
        std::memcpy(b, p_, sizeof(T));
        if constexpr (std::endian::native == std::endian::big)
            std::reverse(b, b + sizeof(T));
        std::memcpy(&v, b, sizeof(T));
        p_ += sizeof(T);
        return true;
    }
    bool Varint(quint64& v)
    {
        v = 0;
        // At most ten bytes; a tenth that still has its top bit set is malformed.
        for (int shift = 0; shift < 64; shift += 7) {
            unsigned char b;
            if (!Byte(b))
                return false;
            v |= static_cast<quint64>(b & 0x7F) << shift;
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool Text(QString& s)
    {
        quint64 n;
        // Compared unsigned, before the cast, so that a huge length cannot turn negative.
        if (!Varint(n) || n > static_cast<quint64>(end_ - p_))
            return false;
        s = QString::fromUtf8(reinterpret_cast<const char*>(p_), static_cast<qsizetype>(n));
        p_ += n;
        return true;
    }
    qsizetype Left() const { return end_ - p_; }

private:
    const unsigned char* p_;
    const unsigned char* end_;
};

}  // namespace rm9::journal
