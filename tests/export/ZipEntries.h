#pragma once

// Reads the entries of a ZIP file (an XLSX) for the tests: stored and
// deflated entries of an archive without ZIP64, through zlib. An entry whose
// size or CRC-32 is not the one its directory gives makes the archive
// unreadable, as it is for a spreadsheet program.

#include <QByteArray>
#include <QMap>
#include <QString>

#include <zlib.h>

namespace rm9::testing_support {

inline quint32 ZipU32(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

inline quint16 ZipU16(const QByteArray& b, qsizetype at)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData() + at);
    return quint16(p[0] | p[1] << 8);
}

// Entry name -> content; empty when the archive cannot be read.
inline QMap<QString, QByteArray> ZipEntries(const QByteArray& zip)
{
    QMap<QString, QByteArray> entries;
    qsizetype end = zip.size() - 22;
    while (end >= 0 && ZipU32(zip, end) != 0x06054b50)
        --end;
    if (end < 0)
        return entries;
    const int count = ZipU16(zip, end + 10);
    qsizetype at = ZipU32(zip, end + 16);
    for (int i = 0; i < count; ++i) {
        if (at + 46 > zip.size() || ZipU32(zip, at) != 0x02014b50)
            return {};
        const int method = ZipU16(zip, at + 10);
        const quint32 crc = ZipU32(zip, at + 16);
        const quint32 packed = ZipU32(zip, at + 20);
        const quint32 size = ZipU32(zip, at + 24);
        const int nameLength = ZipU16(zip, at + 28);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        const qsizetype local = ZipU32(zip, at + 42);
        const qsizetype data = local + 30 + ZipU16(zip, local + 26) + ZipU16(zip, local + 28);
        QByteArray content;
        if (method == 0) {
            content = zip.mid(data, size);
        } else {
            content.resize(size);
            z_stream z{};
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.constData() + data));
            z.avail_in = packed;
            z.next_out = reinterpret_cast<Bytef*>(content.data());
            z.avail_out = size;
            const int status = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            if (status != Z_STREAM_END || z.total_out != size)
                return {};
        }
        if (crc32(0L, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())) != crc)
            return {};
        entries.insert(name, content);
        at += 46 + nameLength + ZipU16(zip, at + 30) + ZipU16(zip, at + 32);
    }
    return entries;
}

}  // namespace rm9::testing_support
