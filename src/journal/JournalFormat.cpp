// The journal's file header and block framing (JournalFormat.h); the records
// are written in RecordEncoder.cpp and read in RecordReplay.cpp.
#include "journal/JournalFormat.h"

#include "journal/Crc32.h"
#include "journal/RecordBytes.h"

#include <cstring>

namespace rm9::journal {

QByteArray HeaderBytes(qint64 createdWallMs, quint32 version)
{
    std::vector<unsigned char> h(kMagic, kMagic + 8);
    PutLe<quint32>(h, version);
    PutLe<quint32>(h, 0);
    PutLe<qint64>(h, createdWallMs);
    // The checksum covers the 24 bytes put so far (8 + 4 + 4 + 8); its own four bring the header
    // to kHeaderSize.
    PutLe<quint32>(h, Crc32(h.data(), static_cast<qsizetype>(h.size())));
    return QByteArray(reinterpret_cast<const char*>(h.data()), static_cast<qsizetype>(h.size()));
}

QByteArray FrameBlock(const char* payload, qsizetype size, quint32 version)
{
    const int headerSize = BlockHeaderSize(version);
    QByteArray block(headerSize + size, Qt::Uninitialized);
    // Counted back from the payload, so one expression fits both layouts: offset 12 - 8 = 4, just
    // after the marker, or 8 - 8 = 0 in version 1.
    char* const length = block.data() + headerSize - 8;
    if (version >= 2)
        std::memcpy(block.data(), kBlockMarker, sizeof kBlockMarker);
    PutLe32(length, static_cast<quint32>(size));
    if (size > 0)
        std::memcpy(block.data() + headerSize, payload, static_cast<size_t>(size));
    // The checksum field lies between the length and the payload, so the CRC is taken in two
    // steps, the first result seeding the second. The marker stays outside it.
    quint32 crc = Crc32(length, 4);
    crc = Crc32(block.constData() + headerSize, size, crc);
    PutLe32(length + 4, crc);
    return block;
}

}  // namespace rm9::journal
