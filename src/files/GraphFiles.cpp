#include "files/GraphFiles.h"

#include "common/Command.h"
#include "common/Errors.h"
#include "common/SaveFile.h"
#include "files/GraphFileFormat.h"
#include "files/GraphFileName.h"

#include "channels/PointStore.h"

#include <QDir>
#include <QFileInfo>

#include <new>

namespace rm9::files {

GraphFiles::GraphFiles(channels::ChannelPanel& channels, Prompts& prompts, QChar decimalSeparator)
    : channels_(channels), prompts_(prompts), separator_(decimalSeparator)
{
}

FileDialogRequest GraphFiles::SaveDialogRequest() const
{
    FileDialogRequest request;
    request.filter = QStringLiteral("Таблица        *.c?\? (*.c?\?);;График          *.g?\? (*.g?\?)");
    request.initialPath = graphFileName_;
    return request;
}

FileDialogRequest GraphFiles::OpenDialogRequest() const
{
    FileDialogRequest request;
    request.filter = QStringLiteral("График             *.g?\? (*.g?\?)");
    request.initialPath = lastOpened_;
    return request;
}

void GraphFiles::SaveCommand()
{
    const QString name = prompts_.SaveFileName(SaveDialogRequest());
    if (name.isEmpty())
        return;
    graphFileName_ = name;
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        if (channels_.IsMarked(k))
            WriteChannel(k);
    }
    WriteAllChannels();
}

void GraphFiles::WriteChannel(int channel)
{
    const channels::Series& series = channels_.SeriesOf(channel);
    if (series.Count() == 0) {
        prompts_.Error(QStringLiteral("Нет данных в канале ") + channels::ChannelDigits(channel));
        return;
    }
    // Both files are written from the same points before any box can open:
    // while a box is open, measurements may still arrive and add points. So a
    // failure of the binary file is shown once the text file is written too.
    // The files are written piece by piece as the points are read: a channel
    // of millions of points is never held a second time, whole, in memory.
    const QString binaryName = BinaryGraphFileName(graphFileName_, channel);
    const QString textName = TextGraphFileName(graphFileName_, channel);
    const QString binaryError = WriteWholeFile(binaryName, BinaryGraphSource(series));
    const QString textError = WriteWholeFile(textName, TextGraphSource(series, separator_));
    if (!binaryError.isEmpty())
        ReportFileError(prompts_, IoErrorText(binaryName, binaryError));
    if (!textError.isEmpty())
        throw IoError(IoErrorText(textName, textError));
}

void GraphFiles::WriteAllChannels()
{
    if (CombinedLineCount(channels_) == 0)
        return;
    // Written as it is made, a few megabytes at a time: the file of a long
    // run is larger than all its points.
    const QString name = CombinedTextFileName(graphFileName_);
    const QString error = WriteWholeFile(name, CombinedTextSource(channels_, separator_));
    if (!error.isEmpty())
        throw IoError(IoErrorText(name, error));
}

int GraphFiles::LoadCommand()
{
    const QString name = prompts_.OpenFileName(OpenDialogRequest());
    if (name.isEmpty())
        return 0;
    lastOpened_ = name;
    return LoadFile(name);
}

int GraphFiles::LoadFile(const QString& path)
{
    // The temporary series of the load: the file is read into it piece by
    // piece, and the channel takes its memory as it is.
    channels::PointStore points;
    const GraphFileLoad read = LoadBinaryGraphFile(path, points);
    const QString shownName = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    switch (read.outcome) {
    case ReadOutcome::Ok:
        break;
    case ReadOutcome::CannotOpen:
        prompts_.Information(QStringLiteral("Не возможно открыть файл ") + shownName);
        return 0;
    case ReadOutcome::Damaged:
        prompts_.Information(QStringLiteral("Файл %1 не является файлом графика или повреждён").arg(shownName));
        return 0;
    case ReadOutcome::NoMemory:
        ReportNoMemory(shownName, read.count);
        return 0;
    }
    const int channel = ChannelOfBinaryExtension(ExtensionOf(path));
    if (channel == 0)
        return 0;
    try {
        channels_.SeriesOf(channel).TakePoints(points);
    } catch (const std::bad_alloc&) {
        // A series that copies the points (not the chart's) ran out: it kept its own.
        points.Clear();
        ReportNoMemory(shownName, read.count);
        return 0;
    }
    channels_.SetMarked(channel, true);
    return channel;
}

void GraphFiles::ReportNoMemory(const QString& shownName, qint64 count)
{
    prompts_.Information(QStringLiteral("Недостаточно памяти для чтения файла %1 (точек в файле: %2). "
                                        "Ни один канал не изменён.")
                             .arg(shownName, QString::number(count)));  // one pass: a "%2" in the name stays
}

}  // namespace rm9::files
