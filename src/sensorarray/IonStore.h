#pragma once

// The sensor-array store: the potentials of the four capture steps, the
// results computed from them, the captures and the state file ion_c.dsk.

#include "sensorarray/Real48.h"

#include <QChar>
#include <QObject>
#include <QString>

#include <array>

namespace rm9 {
class Prompts;
}

namespace rm9::sensorarray {

// Ion index = wire channel = grid column: K, NH4, NO3, Ca, H2PO4, pH.
inline constexpr int kIonCount = 6;
// Grid rows: 0 headers, 1..4 the potentials Ek1, Ek2, Ex1, Ex2, 5 the
// concentrations (one thousandth shown), 6 the slopes.
inline constexpr int kGridRows = 7;
inline constexpr int kStateFileSize = 144;

using IonRow = std::array<Real48, kIonCount>;

// The four capture steps, in the order of the grid rows 1..4 and of the file.
enum class Step { Ek1 = 0, Ek2 = 1, Ex1 = 2, Ex2 = 3 };

// What "Результат" computes from the four potential rows (grid rows 5 and 6
// and the NH4 correction's working values). Not kept in the state file.
struct IonResults {
    IonRow concentrations{};
    IonRow slopes{};  // electrode slopes, potential per tenfold concentration
    Real48 cK, pK, pNH4;  // working values of the NH4 correction
};

// The sensor-array store: one instance for the whole program, all zero at
// start. Only the four potential rows are kept in the state file.
class IonStore : public QObject {
    Q_OBJECT
public:
    explicit IonStore(QObject* parent = nullptr) : QObject(parent) {}

    // The potential row of a capture step (grid rows 1..4, Ek1, Ek2, Ex1, Ex2).
    IonRow& Potentials(Step step) { return potentials_.at(static_cast<size_t>(step)); }
    const IonRow& Potentials(Step step) const { return potentials_.at(static_cast<size_t>(step)); }

    const IonResults& Results() const { return results_; }
    // Replaces the results, as a former ComputeResults would have left them.
    void SetResults(const IonResults& results) { results_ = results; }

    // Whether a step's potentials take the measurements as they come.
    bool Capturing(Step step) const { return capturing_.at(static_cast<size_t>(step)); }
    void SetCapturing(Step step, bool capturing) { capturing_.at(static_cast<size_t>(step)) = capturing; }
    void StopCapturing() { capturing_ = {}; }

    // Every decoded measurement. With a capture on, the value goes into the
    // channel's element of that step's row and MeasurementStored is emitted
    // once per row written. Wire channels beyond the six ions are ignored.
    // Throws FloatingPointOverflow for a value the format cannot hold; the
    // element keeps its value and nothing is emitted.
    void StoreMeasurement(quint8 channel, double value);

    // Reads up to 144 bytes into the rows Ek1, Ek2, Ex1, Ex2 in that order; a short
    // file fills as far as it reaches. A file that cannot be opened or is not
    // a regular file (a FIFO never blocks here) changes nothing. No message
    // either way.
    void LoadIonState(const QString& path);
    // Writes the four potential rows (144 bytes). Returns an empty text on
    // success, otherwise the system's description of the failure; the former
    // file then stays whole.
    [[nodiscard]] QString SaveIonState(const QString& path) const;
    QByteArray StateBytes() const;

    // Commit of a typed cell: a number by the typed-number rule in rows 1..4
    // is stored in that row's element `column`. Returns whether a value was
    // stored; the caller redraws in every case. Throws FloatingPointOverflow
    // for a number the format cannot hold, leaving the element unchanged.
    bool CommitCell(int column, int row, const QString& text);

    // What grid cell (column, row) shows: the headers in row 0, the stored
    // values in rows 1..6.
    QString CellText(int column, int row, QChar separator) const;

    // "Результат": slopes and concentrations from the four potential rows,
    // with the NH4 concentration corrected for potassium. Messages of the
    // table lookup go to `prompts`. A floating-point failure throws
    // FloatingPointOverflow or InvalidFloatingPointOperation; what was stored
    // before it stays.
    void ComputeResults(Prompts& prompts);

signals:
    void MeasurementStored();

private:
    std::array<IonRow, 4> potentials_{};  // indexed by Step
    IonResults results_;
    std::array<bool, 4> capturing_{};     // indexed by Step
};

}  // namespace rm9::sensorarray
