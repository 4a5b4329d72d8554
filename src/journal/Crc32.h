#pragma once

#include <QtGlobal>

namespace rm9::journal {

// CRC-32 (IEEE 802.3, reflected, as zlib's crc32): continue from `crc`
// (0 for a new checksum).
quint32 Crc32(const void* data, qsizetype size, quint32 crc = 0);

}  // namespace rm9::journal
