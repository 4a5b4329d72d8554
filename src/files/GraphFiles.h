#pragma once

#include "channels/ChannelPanel.h"
#include "common/Prompts.h"

#include <QChar>
#include <QString>

namespace rm9::files {

// The graph file commands of the main window: "Запись" saves the marked
// channels, "Чтение" loads one binary graph file into the channel its
// extension names. Every file is named after the graph file name, the name
// last chosen in the save dialog.
class GraphFiles {
public:
    GraphFiles(channels::ChannelPanel& channels, Prompts& prompts, QChar decimalSeparator);

    // Empty at start; set by "Запись" and by the recording run's file choice.
    QString GraphFileName() const { return graphFileName_; }
    void SetGraphFileName(const QString& name) { graphFileName_ = name; }

    // The save dialog: "Таблица *.c??" (preselected) and "График *.g??", no
    // default extension, no overwrite question, starting at the graph file name.
    FileDialogRequest SaveDialogRequest() const;
    // The open dialog: "График *.g??", starting at the file it last opened.
    FileDialogRequest OpenDialogRequest() const;

    // "Запись": the save dialog, then WriteChannel for every marked channel
    // 1..8 and WriteAllChannels. Cancelling writes nothing. An IoError from a
    // text file ends the command there.
    void SaveCommand();

    // Writes channel k's binary and text graph files. An empty channel gets
    // "Нет данных в канале 0k" and no files. A binary file that cannot be
    // written is reported like every file error (ReportFileError) and the
    // text file is still written;
    // a text file that cannot be written throws IoError. A failed write leaves
    // the former file whole.
    void WriteChannel(int channel);

    // Writes the combined text file of the marked channels, piece by piece as
    // it is made (it is larger than all the points); nothing when no marked
    // channel has points. Throws IoError when it cannot be written.
    void WriteAllChannels();

    // "Чтение": the open dialog, then LoadFile. Cancelling changes nothing.
    // Returns the channel loaded, 0 for none.
    int LoadCommand();

    // Loads a binary graph file: its points, sorted stably by X, replace those
    // of the channel its extension names (".g01" to ".g08", exact case), whose
    // box is then checked. Another extension drops the points silently. A file
    // that cannot be opened, is damaged or is too large is refused with an
    // information box and changes no channel. The file is read piece by
    // piece straight into the memory the channel then takes: a load needs
    // little more than its points' own size. Running out of memory is told
    // in a box that names the file and its count of points, and changes no
    // channel (the channel keeps its points). Returns the channel whose
    // points were replaced, 0 for none.
    int LoadFile(const QString& path);

private:
    void ReportNoMemory(const QString& shownName, qint64 count);

    channels::ChannelPanel& channels_;
    Prompts& prompts_;
    QChar separator_;
    QString graphFileName_;
    QString lastOpened_;
};

}  // namespace rm9::files
