/*
 * Keeps the measured potentials in memory, moves them to and from a state file, and turns cells
 * into text and back. Measurements, typed cells and file bytes all end up in the same four rows,
 * which both file directions walk by step and then by ion. Grid rows 1..4 are those rows shifted
 * by one, while rows 5 and 6 come from the results and cannot be typed into the store.
 */
#include "sensorarray/IonStore.h"

#include "common/NumberText.h"
#include "common/ReadFile.h"
#include "common/SaveFile.h"

#include <QFile>

#include <cstring>

namespace rm9::sensorarray {

namespace {

constexpr std::array<const char*, kIonCount> kHeaders = {" K", " NH4", " NO3", " Ca", " H2PO4", " pH"};

}  // namespace

void IonStore::StoreMeasurement(quint8 channel, double value)
{
    if (channel >= kIonCount)
        return;
    // The value is assigned before the signal goes out, so a directly connected slot that reads
    // the store already finds it there.
    for (int s = 0; s < 4; ++s) {
        if (!capturing_[static_cast<size_t>(s)])
            continue;
        Potentials(static_cast<Step>(s))[channel] = Real48::FromValue(value);
        emit MeasurementStored();
    }
}

void IonStore::LoadIonState(const QString& path)
{
    QFile file;
    if (!OpenRegularFileForReading(file, path))
        return;
    const QByteArray bytes = file.read(kStateFileSize);
    qsizetype offset = 0;
    for (int s = 0; s < 4; ++s) {
        for (Real48& element : Potentials(static_cast<Step>(s))) {
            if (offset >= bytes.size())
                return;
            // A partly covered element takes the bytes that are there and
            // keeps the rest.
            Real48::Bytes raw = element.RawBytes();
            // A 40-byte file fills Ek1 with its first 36 bytes; the next element then has n =
            // min(6, 40 - 36) = 4, and the loop ends at the element after it.
            const auto n = std::min<qsizetype>(raw.size(), bytes.size() - offset);
            std::memcpy(raw.data(), bytes.constData() + offset, static_cast<size_t>(n));
            element = Real48::FromBytes(raw);
            offset += n;
        }
    }
}

// The order must match LoadIonState: column c of step s lies at byte 36 * s + 6 * c, so Ca of Ex1
// starts at 72 + 18 = 90.
QByteArray IonStore::StateBytes() const
{
    QByteArray bytes;
    bytes.reserve(kStateFileSize);
    for (int s = 0; s < 4; ++s) {
        for (const Real48& element : Potentials(static_cast<Step>(s))) {
            const Real48::Bytes& raw = element.RawBytes();
            bytes.append(reinterpret_cast<const char*>(raw.data()), static_cast<qsizetype>(raw.size()));
        }
    }
    return bytes;
}

QString IonStore::SaveIonState(const QString& path) const
{
    return WriteWholeFile(path, StateBytes());
}

bool IonStore::CommitCell(int column, int row, const QString& text)
{
    // Keeps row - 1 within the four steps; the header and result rows are refused here.
    if (column < 0 || column >= kIonCount || row < 1 || row > 4)
        return false;
    const std::optional<double> number = ParseNumber(text);
    if (!number)
        return false;
    Potentials(static_cast<Step>(row - 1))[column] = Real48::FromValue(*number);
    return true;
}

QString IonStore::CellText(int column, int row, QChar separator) const
{
    if (column < 0 || column >= kIonCount)
        return QString();
    // Real48 values are exact in double.
    switch (row) {
    case 0:
        return QString::fromLatin1(kHeaders[column]);
    case 1:
    case 2:
    case 3:
    case 4:
        return FixedText(static_cast<double>(Potentials(static_cast<Step>(row - 1))[column].Value()), 4, 1,
                         separator);
    case 5:
        // The product is formatted as computed, in extended precision: not
        // rounded to Real48, nor to double (5995 x 0.001 shows 5.99E+00).
        return ScientificText(results_.concentrations[column].Value() * 0.001L, 3, 2, separator);
    case 6:
        return FixedText(static_cast<double>(results_.slopes[column].Value()), 4, 1, separator);
    default:
        return QString();
    }
}

}  // namespace rm9::sensorarray
