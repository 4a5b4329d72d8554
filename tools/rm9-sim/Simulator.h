#pragma once

#include <QByteArray>
#include <array>
#include <random>

namespace rm9::sim {

struct Faults {
    double noise = 0;           // chance of a burst of noise bytes before a frame
    double badCheck = 0;        // chance of a frame with a wrong check byte
    double unknownCommand = 0;  // chance of a frame with a command other than 0xD2
};

// The instrument: eight channels that drift slowly around plausible values,
// measured in turn, one frame each.
class Instrument {
public:
    Instrument(Faults faults, unsigned seed);

    // The bytes of the next frame (with any noise before it). `seconds` is
    // the instrument's time, which drives the drift.
    QByteArray NextFrame(double seconds);

    // Frame number `n` of a counting stream: channel n mod 8 (its name and
    // unit) with the value n, so that a reader can tell a lost, doubled or
    // reordered frame. Exact for n below 2^24 (a float's whole numbers).
    QByteArray CountingFrame(long long n) const;

private:
    struct Channel {
        const char* name;  // four bytes, as the instrument sends it
        quint8 unitByte;
        double base;
        double swing;
        double periodS;
        double step;  // random-walk step
        double phase;
        double walk;
    };

    double Chance() { return uniform_(random_); }

    Faults faults_;
    std::mt19937 random_;
    std::uniform_real_distribution<double> uniform_{0.0, 1.0};
    std::array<Channel, 8> channels_;
    int next_ = 0;
};

}  // namespace rm9::sim
