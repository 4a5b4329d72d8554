/*
 * Builds outgoing frames in one buffer, with the measurement variant packing its fields big-endian
 * before the general encoder wraps them.
 */
#include "link/FrameEncoder.h"

#include <bit>

namespace rm9::link {

QByteArray EncodeFrame(quint8 command, QByteArrayView payload)
{
    // With the command counted, 254 payload bytes give L = 255, the most one byte holds.
    Q_ASSERT(payload.size() <= 254);
    QByteArray frame;
    frame.reserve(payload.size() + 4);
    frame.append(char(0xA5));
    frame.append(char(payload.size() + 1));
    frame.append(char(command));
    frame.append(payload.data(), payload.size());
    // Covers everything from the sync on, so appending it makes the whole frame XOR to 0, as
    // FrameStep requires.
    quint8 check = 0;
    for (char c : frame)
        check ^= quint8(c);
    frame.append(char(check));
    return frame;
}

QByteArray EncodeMeasurementFrame(quint8 channel, float value, quint8 unitByte,
                                  QByteArrayView name, quint8 command)
{
    const quint32 bits = std::bit_cast<quint32>(value);
    QByteArray payload;
    payload.reserve(10);
    payload.append(char(bits >> 24));
    payload.append(char(bits >> 16));
    payload.append(char(bits >> 8));
    payload.append(char(bits));
    payload.append(char(unitByte));
    payload.append(char(channel));
    for (int i = 0; i < 4; ++i)
        payload.append(i < name.size() ? name[i] : ' ');
    return EncodeFrame(command, payload);
}

}  // namespace rm9::link
