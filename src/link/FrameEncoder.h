#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

namespace rm9::link {

// Builds frames as the instrument sends them (see FrameDecoder.h for the
// layout); used by the simulator, tests and benchmarks.

// sync, L = 1 + payload size, command, payload, check. The payload holds at
// most 254 bytes.
QByteArray EncodeFrame(quint8 command, QByteArrayView payload);

// A 14-byte measurement frame. `name` gives the four name bytes (shorter
// names are padded with spaces, longer ones cut).
QByteArray EncodeMeasurementFrame(quint8 channel, float value, quint8 unitByte,
                                  QByteArrayView name, quint8 command = 0xD2);

}  // namespace rm9::link
