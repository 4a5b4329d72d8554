#pragma once

// The blocks of one journal's bytes, internal to rm9_journal: where a block
// is plausible, whole (its checksum holds), the next whole block after damage,
// and what a cut write leaves at the end.

#include "journal/Crc32.h"
#include "journal/JournalFormat.h"

#include <algorithm>
#include <cstring>

namespace rm9::journal {

inline quint32 Le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return quint32(u[0]) | quint32(u[1]) << 8 | quint32(u[2]) << 16 | quint32(u[3]) << 24;
}

inline qint64 Le64(const char* p)
{
    return static_cast<qint64>(quint64(Le32(p)) | quint64(Le32(p + 4)) << 32);
}

// The blocks of one journal's bytes.
class BlockScanner {
public:
    BlockScanner(const char* data, qint64 size, quint32 version)
        : data_(data), size_(size), version_(version), headerSize_(BlockHeaderSize(version))
    {
    }

    // The payload length of a plausible block header at `at` whose length
    // fits in the file; -1 when there is none.
    qint64 PlausibleLength(qint64 at) const
    {
        if (size_ - at < headerSize_)
            return -1;
        if (version_ >= 2 && std::memcmp(data_ + at, kBlockMarker, sizeof kBlockMarker) != 0)
            return -1;
        const quint32 n = Le32(LengthAt(at));
        if (n > kMaxBlockPayload || n > size_ - at - headerSize_)
            return -1;
        return n;
    }

    // The payload length of a whole block at `at` (its checksum holds), else -1.
    qint64 BlockAt(qint64 at) const
    {
        const qint64 n = PlausibleLength(at);
        if (n < 0)
            return -1;
        const char* length = LengthAt(at);
        return Crc32(data_ + at + headerSize_, n, Crc32(length, 4)) == Le32(length + 4) ? n : -1;
    }

    // The first whole block after `from`, or size_ when there is none.
    qint64 NextBlock(qint64 from) const
    {
        for (qint64 at = from + 1; at + headerSize_ <= size_; ++at) {
            if (version_ >= 2) {
                const char* hit = FindMarker(at);
                if (!hit)
                    break;
                at = hit - data_;
            } else if (!ChainsOn(at)) {
                continue;  // cheap test first: an old block header has no marker
            }
            if (BlockAt(at) >= 0)
                return at;
        }
        return size_;
    }

    // The bytes from `at` to the end are what a cut write leaves: a block
    // header that is incomplete or claims more than the file holds, or zeros.
    bool TornTail(qint64 at) const
    {
        if (std::all_of(data_ + at, data_ + size_, [](char c) { return c == 0; }))
            return true;
        if (size_ - at < headerSize_) {
            const auto compared = static_cast<size_t>(std::min<qint64>(size_ - at, sizeof kBlockMarker));
            return version_ < 2 || std::memcmp(data_ + at, kBlockMarker, compared) == 0;
        }
        if (version_ >= 2 && std::memcmp(data_ + at, kBlockMarker, sizeof kBlockMarker) != 0)
            return false;
        const quint32 n = Le32(LengthAt(at));
        return n <= kMaxBlockPayload && n > size_ - at - headerSize_;
    }

    int HeaderSize() const { return headerSize_; }

private:
    const char* LengthAt(qint64 at) const { return data_ + at + headerSize_ - 8; }

    const char* FindMarker(qint64 from) const
    {
        const char* const end = data_ + size_;
        const char* hit = std::search(data_ + from, end, std::begin(kBlockMarker), std::end(kBlockMarker));
        return hit == end ? nullptr : hit;
    }

    // Version 1: a candidate's block ends at the end of the file or where
    // another plausible block header starts (spares a checksum per byte).
    bool ChainsOn(qint64 at) const
    {
        const qint64 n = PlausibleLength(at);
        if (n < 0)
            return false;
        const qint64 next = at + headerSize_ + n;
        return next == size_ || PlausibleLength(next) >= 0 || TornTail(next);
    }

    const char* data_;
    qint64 size_;
    quint32 version_;
    int headerSize_;
};

}  // namespace rm9::journal
