#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace rm9 {

// What one good measurement frame yields (the dispatch times it itself).
struct Measurement {
    quint8 channel = 0;      // channel byte as received: 0..7 are channels 1..8
    double value = 0.0;      // the frame's single-precision value, widened
    unsigned unitCode = 0;   // low four bits of the unit byte, 0..15
    QByteArray channelName;  // the four raw name bytes (Windows-1251)
};

}  // namespace rm9
