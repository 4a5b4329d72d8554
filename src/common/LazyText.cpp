// Texts formatted when read, from the values kept (see LazyText.h).
#include "common/LazyText.h"

#include "common/LocaleText.h"
#include "common/NumberText.h"
#include "common/UnitNames.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace rm9 {

QString ReadingText(double value, unsigned unitCode, QChar separator)
{
    return QLatin1Char(' ') + FixedText(value, 7, 3, separator) + QLatin1Char(' ') + UnitName(unitCode);
}

// Every byte takes exactly three characters, so the text is allocated once at count * 3 and left
// uninitialised; the loop must fill every place. The byte 0x3A becomes "3A ", and the last byte
// keeps its trailing space too.
QString HexBytesText(const quint8* bytes, int count)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    QString text(count * 3, Qt::Uninitialized);
    QChar* out = text.data();
    for (int i = 0; i < count; ++i) {
        *out++ = QChar(kHex[bytes[i] >> 4]);
        *out++ = QChar(kHex[bytes[i] & 0x0F]);
        *out++ = QChar(u' ');
    }
    return text;
}

LazyText LazyText::Reading(double value, unsigned unitCode, QChar separator)
{
    LazyText t;
    t.kind_ = Kind::Reading;
    t.value_ = value;
    t.unitCode_ = unitCode;
    t.separator_ = separator.unicode();
    return t;
}

LazyText LazyText::HexBytes(const quint8* bytes, int count)
{
    LazyText t;
    t.kind_ = Kind::HexBytes;
    // Clamped before the copy, so a longer frame keeps its first 15 bytes and a negative count
    // keeps none.
    t.count_ = static_cast<quint8>(std::clamp(count, 0, kMaxBytes));
    std::memcpy(t.bytes_.data(), bytes, t.count_);
    return t;
}

LazyText LazyText::LongTime(const QTime& time)
{
    LazyText t;
    t.kind_ = Kind::LongTime;
    // A valid time gives 0 to 86,399,999, so the wrapped -1 can't collide with one; Text() turns
    // it back into an invalid QTime.
    t.unitCode_ = static_cast<unsigned>(time.isValid() ? time.msecsSinceStartOfDay() : -1);
    return t;
}

QString LazyText::Text() const
{
    switch (kind_) {
    case Kind::HexBytes:
        return HexBytesText(bytes_.data(), count_);
    case Kind::LongTime:
        return LongTimeText(unitCode_ == unsigned(-1) ? QTime() : QTime::fromMSecsSinceStartOfDay(int(unitCode_)));
    case Kind::Reading:
        break;
    }
    return ReadingText(value_, unitCode_, QChar(separator_));
}

bool LazyText::operator==(const LazyText& other) const
{
    if (kind_ != other.kind_)
        return false;
    // Only the first count_ bytes were filled, so the counts must match before the bytes are
    // compared.
    if (kind_ == Kind::HexBytes)
        return count_ == other.count_ && std::memcmp(bytes_.data(), other.bytes_.data(), count_) == 0;
    if (kind_ == Kind::LongTime)
        return unitCode_ == other.unitCode_;
    // Comparing bits lets a NaN equal itself, which == would deny. It also keeps 0.0 and -0.0
    // apart though both read "0.000".
    return std::bit_cast<quint64>(value_) == std::bit_cast<quint64>(other.value_) && unitCode_ == other.unitCode_
        && separator_ == other.separator_;
}

}  // namespace rm9
