#include "app/JournalRecovery.h"

#include "app/MainWindow.h"
#include "common/Errors.h"
#include "common/LocaleText.h"
#include "files/GraphFileName.h"
#include "files/GraphFiles.h"
#include "journal/JournalReader.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>

namespace rm9::app {
namespace {

QString Native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString DateTimeText(const QDateTime& t)
{
    return ShortDateText(t.date()) + QLatin1Char(' ') + LongTimeText(t.time());
}

// Reads a journal behind a cancellable progress dialog, which shows itself
// only when the reading takes a while.
journal::JournalRead ReadWithProgress(const QString& path, QWidget* parent)
{
    QProgressDialog progress(QStringLiteral("Чтение данных прерванной записи…"), QStringLiteral("Отмена"),
                             0, 1000, parent);
    progress.setWindowTitle(QStringLiteral("RM-9"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    return journal::ReadJournal(path, [&progress](qint64 done, qint64 total) {
        progress.setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
        return !progress.wasCanceled();
    });
}

// The automatic save of the recovered channels: the same files the end of the
// run would have written, under the recovered name.
QStringList SaveRecovered(MainWindow& window, Prompts& prompts, const QString& graphFileName)
{
    files::GraphFiles& graphFiles = window.GraphFiles();
    const QString recovered = RecoveredGraphFileName(graphFileName);
    QStringList written;
    graphFiles.SetGraphFileName(recovered);
    try {
        for (int k = 1; k <= channels::kChannelCount; ++k) {
            if (!window.Channels().IsMarked(k) || window.Channels().SeriesOf(k).Count() == 0)
                continue;
            graphFiles.WriteChannel(k);
            for (const QString& name : {files::BinaryGraphFileName(recovered, k), files::TextGraphFileName(recovered, k)}) {
                if (QFileInfo::exists(name))
                    written << Native(name);
            }
        }
    } catch (const CommandError& e) {
        prompts.Error(e.Text());
    }
    graphFiles.SetGraphFileName(graphFileName);
    return written;
}

void Offer(journal::LeftoverJournal& leftover, MainWindow& window, Prompts& prompts, bool currentKeepsData,
           QWidget* progressParent)
{
    journal::JournalRead read = ReadWithProgress(leftover.path, progressParent);
    // When its last points were recorded; the file's time for an old journal.
    const QDateTime recorded = QDateTime::fromMSecsSinceEpoch(read.run.lastPointWallMs);
    const QDateTime interrupted = read.run.lastPointWallMs > 0 && recorded.isValid()
                                      ? recorded
                                      : QFileInfo(leftover.path).lastModified();
    switch (read.outcome) {
    case journal::ReadOutcome::CannotOpen:
        prompts.Error(QStringLiteral("Журнал записи %1 не читается: %2.").arg(Native(leftover.path), read.errorText));
        return;
    case journal::ReadOutcome::Foreign: {
        const QString path = leftover.path;
        const QString aside = journal::SetAside(leftover, QStringLiteral("damaged"), QDateTime::currentDateTime());
        prompts.Error(QStringLiteral("Файл %1 в папке журналов не является журналом записи RM-9 или повреждён. %2")
                          .arg(Native(path),
                               aside.isEmpty() ? QStringLiteral("Его не удалось отложить.")
                                               : QStringLiteral("Он отложен под именем %1.").arg(Native(aside))));
        return;
    }
    case journal::ReadOutcome::Cancelled: {
        const QString aside = journal::SetAside(leftover, QStringLiteral("interrupted"), interrupted);
        if (!aside.isEmpty())
            prompts.Information(QStringLiteral("Чтение прервано. Данные прерванной записи сохранены в файле %1.").arg(Native(aside)));
        return;
    }
    case journal::ReadOutcome::Ok:
        break;
    }
    const qint64 points = read.run.PointCount();
    const bool damaged = read.Damaged();
    // A journal that could not be read whole is never removed: what was
    // passed over may still be got back by hand.
    const QString asidePrefix = damaged ? QStringLiteral("damaged") : QStringLiteral("interrupted");
    if (points == 0) {
        if (!damaged) {
            // Nothing was recorded: there is nothing to offer or keep.
            journal::Remove(leftover);
            return;
        }
        const QString path = leftover.path;
        const QString aside = journal::SetAside(leftover, asidePrefix, interrupted);
        prompts.Error(QStringLiteral("Журнал записи %1 повреждён, точек в нём не найдено. %2")
                          .arg(Native(path),
                               aside.isEmpty() ? QStringLiteral("Его не удалось отложить.")
                                               : QStringLiteral("Он отложен под именем %1.").arg(Native(aside))));
        return;
    }
    QString question = QStringLiteral("Восстановить данные записи, прерванной %1? (%2 точек)")
                           .arg(DateTimeText(interrupted), QString::number(points));
    if (damaged)
        question += QStringLiteral(" Часть журнала повреждена и пропущена (байт: %1).").arg(read.damagedBytes);
    const bool restore = prompts.Question(question);
    if (!restore) {
        const QString aside = journal::SetAside(leftover, asidePrefix, interrupted);
        if (aside.isEmpty())
            prompts.Error(QStringLiteral("Журнал записи %1 не удалось отложить; он будет предложен снова.").arg(Native(leftover.path)));
        else
            prompts.Information(QStringLiteral("Данные прерванной записи сохранены в файле %1.").arg(Native(aside)));
        return;
    }
    const QString graphFileName = read.run.graphFileName;
    const bool armed = !read.run.autoSaveText.isEmpty() && !graphFileName.isEmpty();
    RestoreRun(window, std::move(read.run));
    if (currentKeepsData && !damaged)
        journal::Remove(leftover);
    else
        journal::SetAside(leftover, asidePrefix, interrupted);
    if (!armed) {
        prompts.Information(QStringLiteral("Данные записи восстановлены. Подключение к прибору очищает графики: "
                                           "сохраните их кнопкой \"Запись\"."));
        return;
    }
    const QStringList written = SaveRecovered(window, prompts, graphFileName);
    if (!written.isEmpty())
        prompts.Information(QStringLiteral("Данные записи восстановлены; графики записаны в файлы:\n") + written.join(QLatin1Char('\n')));
}

}  // namespace

QString RecoveredGraphFileName(const QString& graphFileName)
{
    const QString extension = files::ExtensionOf(graphFileName);
    return graphFileName.left(graphFileName.size() - extension.size()) + QStringLiteral("_восст") + extension;
}

void RestoreRun(MainWindow& window, journal::RecoveredRun run)
{
    channels::ChannelPanel& panel = window.Channels();
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        journal::RecoveredChannel& channel = run.channels[static_cast<size_t>(k - 1)];
        panel.SeriesOf(k).ReplaceSorted(std::move(channel.points));
        panel.SetMarked(k, channel.marked);
        // An unmarked channel shows its digit and no readout, as its box says.
        if (!channel.marked)
            continue;
        if (!channel.numberLabel.isEmpty())
            panel.SetNumberLabel(k, channel.numberLabel);
        panel.SetReadout(k, channel.readout);
    }
    window.GraphFiles().SetGraphFileName(run.graphFileName);
    window.Run().SetAutoSaveFile(run.autoSaveText);
    window.FlushDisplay();
}

void OfferLeftoverJournals(const QString& folder, MainWindow& window, Prompts& prompts,
                           bool currentJournalKeepsData, QWidget* progressParent)
{
    std::vector<journal::LeftoverJournal> leftovers = journal::TakeLeftoverJournals(folder);
    for (journal::LeftoverJournal& leftover : leftovers)
        Offer(leftover, window, prompts, currentJournalKeepsData, progressParent);
}

}  // namespace rm9::app
