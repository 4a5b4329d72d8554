#include "files/GraphFileFormat.h"

#include "channels/PointStore.h"
#include "common/Cp1251.h"
#include "common/NumberText.h"
#include "common/SaveFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

namespace rm9::files {

using channels::Point;

static_assert(sizeof(Point) == 16 && std::is_trivially_copyable_v<Point>,
              "a point is read straight from the file's X, Y pairs");

namespace {

constexpr int kPrecision = 10;  // significant digits of the number text form
constexpr int kFieldWidth = 10;  // columns of the combined text file

char SeparatorByte(QChar separator)
{
    if (separator.unicode() < 0x80)
        return static_cast<char>(separator.unicode());
    return ToCp1251(QString(separator)).at(0);
}

// Two decimal digits a pair, "00" to "99".
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

constexpr quint64 kScale[] = {1, 10, 100, 1000};

// The number text form written at `out` (room for 32 bytes); returns the end
// of the text, or nullptr when the value needs the general path: not finite,
// or more than 10 digits in all, where rounding to 10 significant digits and
// the exponent form come in.
//
// Otherwise the rule is the exact binary value rounded to `Decimals` places,
// half away from zero. With value = mantissa * 2^exponent, mantissa < 2^53 and
// Decimals <= 3, mantissa * 10^Decimals < 2^63, so the rounding is done
// exactly in 64-bit integers. The digits go straight to `out`, two at a time.
template <int Decimals>
char* FastNumberText(char* out, double value, char separator)
{
    static_assert(Decimals >= 0 && Decimals <= 3);
    if (!(std::fabs(value) < 1e10))  // NaN fails too
        return nullptr;
    const auto bits = std::bit_cast<quint64>(value);
    const bool negative = (bits >> 63) != 0;
    const int biased = static_cast<int>((bits >> 52) & 0x7FF);
    const quint64 fraction = bits & ((quint64(1) << 52) - 1);
    const quint64 mantissa = biased == 0 ? fraction : fraction | (quint64(1) << 52);
    // Below 1e10 < 2^34 the exponent is negative: 1 to 1074 bits are dropped.
    const int shift = 1075 - (biased == 0 ? 1 : biased);
    const quint64 scaled = mantissa * kScale[Decimals];
    quint64 rounded = 0;
    if (shift < 64) {
        const quint64 rest = scaled & ((quint64(1) << shift) - 1);
        rounded = (scaled >> shift) + (rest >= (quint64(1) << (shift - 1)) ? 1 : 0);
    }
    if (rounded >= 10'000'000'000ull)
        return nullptr;
    if (negative && rounded != 0)  // a value that rounds to zero has no sign
        *out++ = '-';
    // The whole part: its digit count first, then written from its end.
    quint64 whole = rounded / kScale[Decimals];
    int length = 1;
    for (quint64 bound = 10; length < 10 && whole >= bound; bound *= 10)
        ++length;
    out += length;
    char* at = out;
    while (whole >= 100) {
        at -= 2;
        std::memcpy(at, kDigitPairs + 2 * (whole % 100), 2);
        whole /= 100;
    }
    if (whole >= 10)
        std::memcpy(at - 2, kDigitPairs + 2 * whole, 2);
    else
        at[-1] = static_cast<char>('0' + whole);
    if constexpr (Decimals > 0) {
        const auto part = static_cast<unsigned>(rounded % kScale[Decimals]);
        *out++ = separator;
        if constexpr (Decimals == 1) {
            *out++ = static_cast<char>('0' + part);
        } else if constexpr (Decimals == 2) {
            std::memcpy(out, kDigitPairs + 2 * part, 2);
            out += 2;
        } else {
            *out++ = static_cast<char>('0' + part / 100);
            std::memcpy(out, kDigitPairs + 2 * (part % 100), 2);
            out += 2;
        }
    }
    return out;
}

// The same for a number of decimals known only at run time; nullptr also for
// more than 3 decimals.
char* FastNumberText(char* out, double value, int decimals, char separator)
{
    switch (decimals) {
    case 0:
        return FastNumberText<0>(out, value, separator);
    case 1:
        return FastNumberText<1>(out, value, separator);
    case 2:
        return FastNumberText<2>(out, value, separator);
    case 3:
        return FastNumberText<3>(out, value, separator);
    default:
        return nullptr;
    }
}

// Points a piece of the graph files holds: a megabyte of the binary file.
constexpr qsizetype kPiecePoints = 65536;

// Calls f(x, y) for the points [first, last) in order; over the chunks of the
// series' store when it has one (no virtual call a point).
template <typename F>
void ForEachPoint(const channels::Series& series, qsizetype first, qsizetype last, F f)
{
    if (const channels::PointStore* store = series.Store()) {
        while (first < last) {
            const size_t c = static_cast<size_t>(first >> channels::PointStore::kChunkShift);
            const qsizetype begin = static_cast<qsizetype>(c) << channels::PointStore::kChunkShift;
            const Point* points = store->ChunkPoints(c);
            const qsizetype end = std::min(last, begin + store->ChunkLength(c));
            for (qsizetype i = first; i < end; ++i)
                f(points[i - begin].x, points[i - begin].y);
            first = end;
        }
        return;
    }
    for (qsizetype i = first; i < last; ++i)
        f(series.X(i), series.Y(i));
}

void AppendLittleEndian(char*& at, double value)
{
    qToLittleEndian(std::bit_cast<quint64>(value), at);
    at += 8;
}

// Appends to a QByteArray through a raw pointer, growing it in large steps:
// a million lines are written without a call into QByteArray per field.
class ByteWriter {
public:
    ByteWriter(QByteArray& out, QChar separator, qsizetype expected)
        : out_(out), separator_(separator), separatorByte_(SeparatorByte(separator))
    {
        const qsizetype used = out_.size();
        out_.resize(used + std::max<qsizetype>(expected, 64));
        at_ = out_.data() + used;
        end_ = out_.data() + out_.size();
    }
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;
    ~ByteWriter() { out_.resize(at_ - out_.data()); }

    void Put(const char* text, qsizetype n)
    {
        std::memcpy(Room(n), text, static_cast<size_t>(n));
        at_ += n;
    }
    void Blanks(qsizetype n)
    {
        if (n <= 0)
            return;
        std::memset(Room(n), ' ', static_cast<size_t>(n));
        at_ += n;
    }
    void Number(double value, int decimals, int width = 0)
    {
        char buf[32];
        const char* end = FastNumberText(buf, value, decimals, separatorByte_);
        const int length = end != nullptr ? static_cast<int>(end - buf) : -1;
        if (length >= 0 && width <= 16) {
            // Copies of a fixed size compile to a few moves: the bytes past
            // the text are scratch, overwritten by what follows.
            char* at = Room(64);
            std::memset(at, ' ', 16);
            at += std::max(width - length, 0);
            std::memcpy(at, buf, sizeof buf);
            at_ = at + length;
            return;
        }
        if (length >= 0) {
            Blanks(width - length);
            Put(buf, length);
            return;
        }
        const QByteArray text = ToCp1251(FixedText(value, kPrecision, decimals, separator_));
        Blanks(width - text.size());
        Put(text.constData(), text.size());
    }
    // One line of the text graph file, "X<TAB><blank>Y<CR><LF>", written in
    // place: at most 34 bytes for numbers of the fast path.
    void GraphLine(double x, double y)
    {
        char* at = FastNumberText<2>(Room(64), x, separatorByte_);
        if (at == nullptr) {
            Number(x, 2);
            at = Room(64);
        }
        at[0] = '\t';
        at[1] = ' ';
        at += 2;
        char* end = FastNumberText<3>(at, y, separatorByte_);
        if (end == nullptr) {
            at_ = at;
            Number(y, 3);
            end = Room(64);
        }
        end[0] = '\r';
        end[1] = '\n';
        at_ = end + 2;
    }

private:
    char* Room(qsizetype n)
    {
        if (end_ - at_ < n) {
            const qsizetype used = at_ - out_.data();
            out_.resize(std::max(out_.size() * 2, used + n));
            at_ = out_.data() + used;
            end_ = out_.data() + out_.size();
        }
        return at_;
    }

    QByteArray& out_;
    QChar separator_;
    char separatorByte_;
    char* at_;
    char* end_;
};

}  // namespace

void AppendNumberText(QByteArray& out, double value, int decimals, QChar separator, int width)
{
    ByteWriter(out, separator, width + 32).Number(value, decimals, width);
}

ByteSource BinaryGraphSource(const channels::Series& series)
{
    const qsizetype count = series.Count();
    return [&series, count, next = qsizetype(-1)](QByteArray& piece) mutable {
        if (next < 0) {  // the count first
            piece.resize(4);
            qToLittleEndian(static_cast<qint32>(count), piece.data());
            next = 0;
            return count > 0;
        }
        const qsizetype last = std::min(count, next + kPiecePoints);
        piece.resize(16 * (last - next));
        char* at = piece.data();
        ForEachPoint(series, next, last, [&at](double x, double y) {
            AppendLittleEndian(at, x);
            AppendLittleEndian(at, y);
        });
        next = last;
        return next < count;
    };
}

ByteSource TextGraphSource(const channels::Series& series, QChar separator)
{
    const qsizetype count = series.Count();
    return [&series, separator, count, next = qsizetype(0)](QByteArray& piece) mutable {
        const qsizetype last = std::min(count, next + kPiecePoints);
        piece.resize(0);  // keeps its memory for the next piece
        {
            ByteWriter out(piece, separator, (last - next) * 24);
            ForEachPoint(series, next, last, [&out](double x, double y) { out.GraphLine(x, y); });
        }
        next = last;
        return next < count;
    };
}

QByteArray BinaryGraphBytes(const channels::Series& series)
{
    return CollectBytes(BinaryGraphSource(series));
}

QByteArray TextGraphBytes(const channels::Series& series, QChar separator)
{
    return CollectBytes(TextGraphSource(series, separator));
}

qsizetype CombinedLineCount(channels::ChannelPanel& channels)
{
    qsizetype lines = 0;
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        if (channels.IsMarked(k))
            lines = std::max(lines, channels.SeriesOf(k).Count());
    }
    return lines;
}

namespace {

// Every line holds eight groups of 24 characters and CR LF.
constexpr qsizetype kCombinedLineBytes = channels::kChannelCount * 24 + 2;

void CombinedHeading(ByteWriter& out)
{
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        if (k > 1)
            out.Put("\t ", 2);
        for (const char axis : {'x', 'y'}) {
            if (axis == 'y')
                out.Put("\t ", 2);
            const QByteArray name = axis + QByteArray::number(k);
            out.Blanks(kFieldWidth - name.size());
            out.Put(name.constData(), name.size());
        }
    }
    out.Put("\r\n", 2);
}

void CombinedLine(ByteWriter& out, const channels::Series* const* series, qsizetype i)
{
    for (int k = 0; k < channels::kChannelCount; ++k) {
        const channels::Series* s = series[k];
        if (s != nullptr && i < s->Count()) {
            out.Number(s->X(i), 2, kFieldWidth);
            out.Put("\t ", 2);
            out.Number(s->Y(i), 3, kFieldWidth);
            out.Put("\t ", 2);
        } else {
            out.Blanks(kFieldWidth);
            out.Put("\t ", 2);
            out.Blanks(kFieldWidth);
            out.Put("\t ", 2);
        }
    }
    out.Put("\r\n", 2);
}

}  // namespace

ByteSource CombinedTextSource(channels::ChannelPanel& channels, QChar separator, qsizetype linesPerPiece)
{
    const qsizetype lines = CombinedLineCount(channels);
    std::array<const channels::Series*, channels::kChannelCount> series = {};
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        if (channels.IsMarked(k))
            series[size_t(k - 1)] = &channels.SeriesOf(k);
    }
    linesPerPiece = std::max<qsizetype>(linesPerPiece, 1);
    return [series, separator, lines, linesPerPiece, next = qsizetype(-1)](QByteArray& piece) mutable {
        piece.resize(0);  // keeps its memory for the next piece
        const qsizetype first = std::max<qsizetype>(next, 0);
        const qsizetype last = std::min(lines, first + linesPerPiece);
        {
            // Room for the heading too, and the scratch bytes a number takes.
            ByteWriter out(piece, separator, (last - first + 1) * kCombinedLineBytes + 64);
            if (next < 0)
                CombinedHeading(out);
            for (qsizetype i = first; i < last; ++i)
                CombinedLine(out, series.data(), i);
        }
        next = last;
        return next < lines;
    };
}

QByteArray CombinedTextBytes(channels::ChannelPanel& channels, QChar separator)
{
    return CollectBytes(CombinedTextSource(channels, separator));
}

namespace {

// Opens a binary graph file and reads its count. Ok when the file holds the
// counted points (a count of zero or less holds none); bytes after them are
// never read. A file too short for its count is refused before any memory is
// taken, so a hostile count reserves nothing.
ReadOutcome OpenGraphFile(QFile& file, const QString& path, qint32& count)
{
    if (!OpenRegularFileForReading(file, path))
        return ReadOutcome::CannotOpen;
    const qint64 size = file.size();
    char head[4];
    if (size < 4 || file.read(head, 4) != 4)
        return ReadOutcome::Damaged;
    count = std::max<qint32>(qFromLittleEndian<qint32>(head), 0);
    return size - 4 < qint64(count) * 16 ? ReadOutcome::Damaged : ReadOutcome::Ok;
}

// Reads `n` points at `at`, in the file's little-endian form.
ReadOutcome ReadPoints(QFile& file, Point* at, qint64 n)
{
    char* data = reinterpret_cast<char*>(at);
    const qint64 bytes = n * 16;
    for (qint64 got = 0; got < bytes;) {
        const qint64 read = file.read(data + got, bytes - got);
        if (read <= 0) {
            // An error while reading, or the file shrank since its size was taken.
            return read < 0 ? ReadOutcome::CannotOpen : ReadOutcome::Damaged;
        }
        got += read;
    }
    if constexpr (std::endian::native != std::endian::little) {
        for (Point* p = at; p != at + n; ++p) {
            p->x = std::bit_cast<double>(qFromLittleEndian(std::bit_cast<quint64>(p->x)));
            p->y = std::bit_cast<double>(qFromLittleEndian(std::bit_cast<quint64>(p->y)));
        }
    }
    return ReadOutcome::Ok;
}

}  // namespace

GraphFileRead ReadBinaryGraphFile(const QString& path)
{
    GraphFileRead result;
    QFile file;
    qint32 count = 0;
    result.outcome = OpenGraphFile(file, path, count);
    if (result.outcome != ReadOutcome::Ok)
        return result;
    try {
        result.points.resize(static_cast<size_t>(count));
    } catch (const std::bad_alloc&) {
        result.outcome = ReadOutcome::NoMemory;
        return result;
    }
    result.outcome = ReadPoints(file, result.points.data(), count);
    if (result.outcome != ReadOutcome::Ok)
        result.points.clear();
    return result;
}

GraphFileLoad LoadBinaryGraphFile(const QString& path, channels::PointStore& points)
{
    GraphFileLoad result;
    QFile file;
    qint32 count = 0;
    result.outcome = OpenGraphFile(file, path, count);
    if (result.outcome != ReadOutcome::Ok) {
        points.Clear();
        return result;
    }
    result.count = count;
    try {
        points.Load(count, [&](Point* at, qsizetype n) {
            result.outcome = ReadPoints(file, at, n);
            return result.outcome == ReadOutcome::Ok;
        });
    } catch (const std::bad_alloc&) {
        result.outcome = ReadOutcome::NoMemory;  // the store is left empty
    }
    return result;
}

}  // namespace rm9::files
