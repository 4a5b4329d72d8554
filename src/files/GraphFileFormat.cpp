// Writing the graph files (GraphFileFormat.h): the binary file, the text file
// and the combined text file of the marked channels, piece by piece; reading
// is in GraphFileReader.cpp.
#include "files/GraphFileFormat.h"

#include "common/NumberBytes.h"
#include "common/SaveFile.h"

#include <QtEndian>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace rm9::files {

using channels::Point;

namespace {

constexpr int kFieldWidth = 10;  // columns of the combined text file

// Points a piece of the graph files holds: a megabyte of the binary file.
constexpr qsizetype kPiecePoints = 65536;

// Calls f(x, y) for the points [first, last) in order, a run of points at a
// time (no virtual call a point).
template <typename F>
void ForEachPoint(const channels::Series& series, qsizetype first, qsizetype last, F f)
{
    series.ForEachSpan(first, last, [&f](const Point* points, qsizetype n) {
        for (const Point* p = points; p != points + n; ++p)
            f(p->x, p->y);
    });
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
        const char* end = FastFixedText(buf, value, decimals, separatorByte_);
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
        const QByteArray text = FixedTextBytes(value, decimals, separator_);
        Blanks(width - text.size());
        Put(text.constData(), text.size());
    }
    // One line of the text graph file, "X<TAB><blank>Y<CR><LF>", written in
    // place: at most 34 bytes for numbers of the fast path.
    void GraphLine(double x, double y)
    {
        char* at = FastFixedText<2>(Room(64), x, separatorByte_);
        if (at == nullptr) {
            Number(x, 2);
            at = Room(64);
        }
        at[0] = '\t';
        at[1] = ' ';
        at += 2;
        char* end = FastFixedText<3>(at, y, separatorByte_);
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

}  // namespace rm9::files
