#pragma once

// A text that changes with every measurement, kept as what it is made from
// and formatted only when it is read: the dispatch hands these on at frame
// rate, and only the display's frames (a few dozen a second) format them.
// Holding, copying and comparing one costs no heap allocation.

#include <QChar>
#include <QString>
#include <QTime>
#include <QtGlobal>

#include <array>

namespace rm9 {

// " " + value (7 significant digits, exactly 3 decimals, see FixedText) + " " + unit name.
QString ReadingText(double value, unsigned unitCode, QChar separator);
// Each byte as two upper-case hex digits and a space.
QString HexBytesText(const quint8* bytes, int count);

class LazyText {
public:
    static constexpr int kMaxBytes = 15;

    // A measurement's reading (ReadingText).
    static LazyText Reading(double value, unsigned unitCode, QChar separator);
    // The first `count` (at most kMaxBytes) bytes of a frame (HexBytesText).
    static LazyText HexBytes(const quint8* bytes, int count);
    // A clock time in the system's long format (LongTimeText).
    static LazyText LongTime(const QTime& time);

    QString Text() const;
    // Equal sources give equal texts; a value is compared bit for bit.
    bool operator==(const LazyText& other) const;

private:
    enum class Kind : quint8 { Reading, HexBytes, LongTime };
    Kind kind_ = Kind::Reading;
    quint8 count_ = 0;
    char16_t separator_ = u'.';
    unsigned unitCode_ = 0;  // LongTime: milliseconds since midnight, or -1 for an invalid time
    double value_ = 0;
    std::array<quint8, kMaxBytes> bytes_{};
};

}  // namespace rm9
