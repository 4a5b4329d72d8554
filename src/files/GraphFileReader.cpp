// Reading binary graph files (GraphFileFormat.h): the count checked against
// the file's size before any memory is taken, then the points straight into
// their place.
#include "files/GraphFileFormat.h"

#include "channels/PointStore.h"
#include "common/ReadFile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <new>
#include <type_traits>

namespace rm9::files {

using channels::Point;

static_assert(sizeof(Point) == 16 && std::is_trivially_copyable_v<Point>,
              "a point is read straight from the file's X, Y pairs");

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
