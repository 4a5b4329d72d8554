#include "files/GraphFiles.h"

#include "common/Command.h"
#include "common/Errors.h"
#include "common/SaveFile.h"
#include "files/GraphFileFormat.h"
#include "files/GraphFileName.h"

#include <QDir>
#include <QFileInfo>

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
        prompts_.Error(QStringLiteral("Нет данных в канале ") + channels::Suffix(channel));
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
    WriteWholeFileOrThrow(CombinedTextFileName(graphFileName_), CombinedTextBytes(channels_, separator_));
}

void GraphFiles::LoadCommand()
{
    const QString name = prompts_.OpenFileName(OpenDialogRequest());
    if (name.isEmpty())
        return;
    lastOpened_ = name;
    LoadFile(name);
}

void GraphFiles::LoadFile(const QString& path)
{
    GraphFileRead read = ReadBinaryGraphFile(path);
    const QString shownName = QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
    switch (read.outcome) {
    case ReadOutcome::Ok:
        break;
    case ReadOutcome::CannotOpen:
        prompts_.Information(QStringLiteral("Не возможно открыть файл ") + shownName);
        return;
    case ReadOutcome::Damaged:
        prompts_.Information(QStringLiteral("Файл %1 не является файлом графика или повреждён").arg(shownName));
        return;
    case ReadOutcome::NoMemory:
        prompts_.Information(QStringLiteral("Недостаточно памяти для чтения файла ") + shownName);
        return;
    }
    const int channel = ChannelOfBinaryExtension(ExtensionOf(path));
    if (channel == 0)
        return;
    channels::StableSortByX(read.points);
    channels_.SeriesOf(channel).ReplaceSorted(std::move(read.points));
    channels_.SetMarked(channel, true);
}

}  // namespace rm9::files
