// The sensor-array state file loader on any bytes: the first 144 bytes are
// taken as they are (a shorter file fills as far as it reaches), every cell
// can be shown, the results computed or refused with the program's error,
// and the store saves back exactly what it loaded (bytes in memory for
// every input, the real file for one in 32).

#include "FuzzSupport.h"
#include "common/Errors.h"
#include "sensorarray/IonStore.h"

using namespace rm9;

namespace {

void ShowAll(const sensorarray::IonStore& store)
{
    for (int row = 0; row < sensorarray::kGridRows; ++row) {
        for (int column = 0; column < sensorarray::kIonCount; ++column) {
            (void)store.CellText(column, row, QLatin1Char('.'));
            (void)store.CellText(column, row, QLatin1Char(','));
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    static const QString path = fuzz::ScratchPath(QStringLiteral("ion_c.dsk"));
    static const QString savedPath = fuzz::ScratchPath(QStringLiteral("ion_c.saved"));
    fuzz::PutFile(path, bytes);

    sensorarray::IonStore store;
    store.LoadIonState(path);
    QByteArray expected = bytes.left(sensorarray::kStateFileSize);
    expected.append(QByteArray(sensorarray::kStateFileSize - expected.size(), '\0'));
    RM9_FUZZ_CHECK(store.StateBytes() == expected);

    ShowAll(store);
    fuzz::RecordingPrompts prompts;
    try {
        store.ComputeResults(prompts);
    } catch (const CommandError&) {
        // a floating-point failure, shown to the user by the command
    }
    ShowAll(store);

    // A real save costs a few milliseconds here (folder scan, sync, rename):
    // one input in 32 is saved, the rest compared in memory above.
    static unsigned runs = 0;
    if (runs++ % 32 != 0)
        return 0;
    RM9_FUZZ_CHECK(store.SaveIonState(savedPath).isEmpty());
    QFile saved(savedPath);
    RM9_FUZZ_CHECK(saved.open(QIODevice::ReadOnly));
    RM9_FUZZ_CHECK(saved.readAll() == expected);
    return 0;
}
