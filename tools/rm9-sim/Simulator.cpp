/*
 * Generates the simulated measurement stream, one frame a call, for eight channels in turn. Each
 * value is a base plus a sine over the caller's time plus a random walk, and the configured faults
 * are then mixed in by chance. The draws share one seeded generator, so their order is part of
 * what a seed reproduces. The counting stream stands apart: it uses neither the generator nor the
 * turn counter and carries no faults.
 */
#include "Simulator.h"

#include "link/FrameEncoder.h"

#include <cmath>
#include <numbers>

namespace rm9::sim {

Instrument::Instrument(Faults faults, unsigned seed)
    : faults_(faults), random_(seed)
{
    // Unit bytes: 0 pX, 1 mg/l, 2 M/l, 3 mV, 8 mS, 9 g/l.
    channels_ = {{
        {"pH  ", 0, 7.00, 0.15, 300, 0.004, 0, 0},
        {"K   ", 3, -42.0, 6.0, 420, 0.15, 0, 0},
        {"NH4 ", 1, 12.5, 1.5, 360, 0.04, 0, 0},
        {"NO3 ", 1, 36.0, 4.0, 600, 0.08, 0, 0},
        {"Ca  ", 2, 0.0025, 0.0004, 500, 0.00002, 0, 0},
        {"H2PO", 3, 118.0, 8.0, 480, 0.25, 0, 0},
        {"Na  ", 9, 0.85, 0.05, 390, 0.002, 0, 0},
        {"Cl  ", 8, 1.42, 0.10, 450, 0.004, 0, 0},
    }};
    for (Channel& c : channels_)
        c.phase = 2 * std::numbers::pi * Chance();
}

QByteArray Instrument::NextFrame(double seconds)
{
    QByteArray out;
    if (Chance() < faults_.noise) {
        const int count = 1 + int(Chance() * 8);
        for (int i = 0; i < count; ++i) {
            // Noise without the sync byte, so that no real frame is swallowed.
            quint8 b = quint8(Chance() * 256);
            out.append(char(b == 0xA5 ? 0x5A : b));
        }
    }

    const int index = next_;
    next_ = (next_ + 1) % int(channels_.size());
    Channel& c = channels_[index];
    std::normal_distribution<double> step(0.0, c.step);
    // The factor 0.98 pulls the walk back to zero, so it cannot wander off: its spread settles
    // near 5 times the step, about 0.02 for pH.
    c.walk = 0.98 * c.walk + step(random_);
    const double value = c.base + c.swing * std::sin(2 * std::numbers::pi * seconds / c.periodS + c.phase) + c.walk;

    quint8 command = 0xD2;
    if (Chance() < faults_.unknownCommand) {
        static constexpr quint8 kOthers[] = {0xD1, 0xD3, 0xE0, 0x01, 0x7F};
        command = kOthers[int(Chance() * 5) % 5];
    }
    QByteArray frame = link::EncodeMeasurementFrame(quint8(index), float(value), c.unitByte,
                                                    QByteArrayView(c.name, 4), command);
    // The XOR mask is 1 to 255, never 0, so the last byte is sure to change.
    if (Chance() < faults_.badCheck)
        frame.back() = char(quint8(frame.back()) ^ quint8(1 + int(Chance() * 255) % 255));
    out += frame;
    return out;
}

QByteArray Instrument::CountingFrame(long long n) const
{
    const int index = int(n % qsizetype(channels_.size()));
    const Channel& c = channels_[index];
    return link::EncodeMeasurementFrame(quint8(index), float(n), c.unitByte, QByteArrayView(c.name, 4));
}

}  // namespace rm9::sim
