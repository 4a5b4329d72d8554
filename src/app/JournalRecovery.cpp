#include "app/JournalRecovery.h"

#include "app/MainWindow.h"
#include "common/Errors.h"
#include "common/LocaleText.h"
#include "files/GraphFileName.h"
#include "files/GraphFiles.h"
#include "journal/Journal.h"
#include "journal/JournalReader.h"
#include "journal/JournalRestore.h"

#include <QDir>
#include <QFileInfo>
#include <QProgressDialog>
#include <algorithm>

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
// only when the reading takes a while; the system's end (`ending`) stops it too.
journal::JournalRead ReadWithProgress(const QString& path, QWidget* parent, const std::function<bool()>& ending)
{
    QProgressDialog progress(QStringLiteral("Чтение данных прерванной записи…"), QStringLiteral("Отмена"),
                             0, 1000, parent);
    progress.setWindowTitle(QStringLiteral("RM-9"));
    progress.setWindowModality(Qt::ApplicationModal);
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    return journal::ReadJournal(path, [&progress, &ending](qint64 done, qint64 total) {
        progress.setValue(total > 0 ? static_cast<int>(done * 1000 / total) : 0);
        return !progress.wasCanceled() && !(ending && ending());
    });
}

// The automatic save of the recovered channels: the same files the end of the
// run would have written, under the recovered name.
QStringList SaveRecovered(MainWindow& window, Prompts& prompts, const QString& graphFileName)
{
    files::GraphFiles& graphFiles = window.GraphFiles();
    const QString recovered = RecoveredGraphFileName(graphFileName);
    QStringList written;
    // The writer takes its file name from GraphFiles, so the recovered name is put there for the
    // loop and the run's own name is put back below, after a CommandError too.
    graphFiles.SetGraphFileName(recovered);
    try {
        for (int k = 1; k <= channels::kChannelCount; ++k) {
            if (!window.Channels().IsMarked(k) || window.Channels().SeriesOf(k).Count() == 0)
                continue;
            graphFiles.WriteChannel(k);
            // Only files found on disk after the write are listed for the user, whether that is
            // the binary one, the text one or both.
            for (const QString& name : {files::BinaryGraphFileName(recovered, k), files::TextGraphFileName(recovered, k)}) {
                if (QFileInfo::exists(name))
                    written << Native(name);
            }
        }
    } catch (const CommandError& e) {
        // The first failure ends the loop; channels written before it stay in the returned list.
        prompts.Error(e.Text());
    }
    graphFiles.SetGraphFileName(graphFileName);
    return written;
}

// What the offers of one start share.
struct OfferContext {
    MainWindow& window;
    Prompts& prompts;
    journal::Journal* currentJournal;
    QWidget* progressParent;
    const std::function<bool()>& ending;
    bool restored = false;  // a run is in the window now
    bool Ending() const { return ending && ending(); }
};

QString AsideText(const QString& aside, const QString& why)
{
    return aside.isEmpty() ? QStringLiteral("Его не удалось отложить (%1).").arg(why)
                           : QStringLiteral("Он отложен под именем %1.").arg(Native(aside));
}

// Puts the run back and records it in the window's own journal; true once
// that record is durable, so that the old journal may go.
bool RestoreRecorded(OfferContext& c, const QString& path, journal::RecoveredRun run, bool damaged)
{
    const QString name = QFileInfo(path).fileName();
    if (c.currentJournal)
        c.currentJournal->BeginRestore(name);
    RestoreRun(c.window, std::move(run));
    c.restored = true;
    return c.currentJournal && c.currentJournal->FinishRestore(name, damaged);
}

void AfterRestore(OfferContext& c, const QString& graphFileName, bool armed)
{
    if (!armed) {
        c.prompts.Information(QStringLiteral("Данные записи восстановлены. Подключение к прибору очищает графики: "
                                             "сохраните их кнопкой \"Запись\"."));
        return;
    }
    const QStringList written = SaveRecovered(c.window, c.prompts, graphFileName);
    if (!written.isEmpty())
        c.prompts.Information(QStringLiteral("Данные записи восстановлены; графики записаны в файлы:\n") + written.join(QLatin1Char('\n')));
}

QDateTime InterruptedAt(const journal::JournalRead& read, const QString& path)
{
    // When its last points were recorded; the file's time for an old journal.
    const QDateTime recorded = QDateTime::fromMSecsSinceEpoch(read.run.lastPointWallMs);
    return read.run.lastPointWallMs > 0 && recorded.isValid() ? recorded : QFileInfo(path).lastModified();
}

QString QuestionText(const journal::JournalRead& read, const QDateTime& interrupted)
{
    QString question = QStringLiteral("Восстановить данные записи, прерванной %1? (%2 точек)")
                           .arg(DateTimeText(interrupted), QString::number(read.run.PointCount()));
    if (read.Damaged())
        question += QStringLiteral(" Часть журнала повреждена и пропущена (байт: %1).").arg(read.damagedBytes);
    return question;
}

// A journal that was not read whole (it cannot be opened, is not a journal,
// or its reading was cancelled): says so, and sets it aside where it can.
void SettleUnread(journal::LeftoverJournal& leftover, const journal::JournalRead& read,
                  const QDateTime& interrupted, Prompts& prompts)
{
    QString why;
    switch (read.outcome) {
    case journal::ReadOutcome::CannotOpen:
        prompts.Error(QStringLiteral("Журнал записи %1 не читается: %2.").arg(Native(leftover.path), read.errorText));
        return;
    case journal::ReadOutcome::Foreign: {
        const QString path = leftover.path;
        const QString aside = journal::SetAside(leftover, QStringLiteral("damaged"), QDateTime::currentDateTime(), &why);
        prompts.Error(QStringLiteral("Файл %1 в папке журналов не является журналом записи RM-9 или повреждён. %2")
                          .arg(Native(path), AsideText(aside, why)));
        return;
    }
    case journal::ReadOutcome::Cancelled: {
        const QString aside = journal::SetAside(leftover, QStringLiteral("interrupted"), interrupted, &why);
        if (!aside.isEmpty())
            prompts.Information(QStringLiteral("Чтение прервано. Данные прерванной записи сохранены в файле %1.").arg(Native(aside)));
        else
            prompts.Error(QStringLiteral("Журнал записи %1 не удалось отложить (%2); он будет предложен снова.")
                              .arg(Native(leftover.path), why));
        return;
    }
    case journal::ReadOutcome::Ok:
        return;
    }
}

// A journal read without a point: removed when whole, else set aside.
void SettleEmpty(journal::LeftoverJournal& leftover, bool damaged, const QString& asidePrefix,
                 const QDateTime& interrupted, Prompts& prompts)
{
    if (!damaged) {
        // Nothing was recorded: there is nothing to offer or keep.
        journal::Remove(leftover);
        return;
    }
    QString why;
    const QString path = leftover.path;
    const QString aside = journal::SetAside(leftover, asidePrefix, interrupted, &why);
    prompts.Error(QStringLiteral("Журнал записи %1 повреждён, точек в нём не найдено. %2")
                      .arg(Native(path), AsideText(aside, why)));
}

// The user declined the restore: the journal is kept aside.
void KeepDeclined(journal::LeftoverJournal& leftover, const QString& asidePrefix, const QDateTime& interrupted,
                  Prompts& prompts)
{
    QString why;
    const QString aside = journal::SetAside(leftover, asidePrefix, interrupted, &why);
    if (aside.isEmpty())
        prompts.Error(QStringLiteral("Журнал записи %1 не удалось отложить (%2); он будет предложен снова.")
                          .arg(Native(leftover.path), why));
    else
        prompts.Information(QStringLiteral("Данные прерванной записи сохранены в файле %1.").arg(Native(aside)));
}

// The user accepted: the run goes back into the window, and the old journal
// is removed once that is durable and it was read whole, else set aside.
void RestoreAccepted(OfferContext& c, journal::LeftoverJournal& leftover, journal::JournalRead& read,
                     const QString& asidePrefix, const QDateTime& interrupted)
{
    const bool damaged = read.Damaged();
    const QString graphFileName = read.run.graphFileName;
    const bool armed = !read.run.autoSaveText.isEmpty() && !graphFileName.isEmpty();
    const bool durable = RestoreRecorded(c, leftover.path, std::move(read.run), damaged);
    const QString path = leftover.path;
    QString why;
    if (durable && !damaged) {
        if (!journal::Remove(leftover, &why))
            c.prompts.Error(QStringLiteral("Журнал записи %1 не удалось удалить (%2).").arg(Native(path), why));
    } else if (journal::SetAside(leftover, asidePrefix, interrupted, &why).isEmpty()) {
        c.prompts.Error(QStringLiteral("Журнал записи %1 не удалось отложить (%2); он будет предложен снова.")
                            .arg(Native(path), why));
    }
    AfterRestore(c, graphFileName, armed);
}

// False when the system's end interrupted the offer: nothing more is asked.
bool Offer(journal::LeftoverJournal& leftover, OfferContext& c)
{
    journal::JournalRead read = ReadWithProgress(leftover.path, c.progressParent, c.ending);
    const QDateTime interrupted = InterruptedAt(read, leftover.path);
    if (c.Ending()) {
        leftover.lock.reset();  // a leftover still, for the next start
        return false;
    }
    if (read.outcome != journal::ReadOutcome::Ok) {
        SettleUnread(leftover, read, interrupted, c.prompts);
        return true;
    }
    // A journal that could not be read whole is never removed: what was
    // passed over may still be got back by hand.
    const QString asidePrefix = read.Damaged() ? QStringLiteral("damaged") : QStringLiteral("interrupted");
    if (read.run.PointCount() == 0) {
        SettleEmpty(leftover, read.Damaged(), asidePrefix, interrupted, c.prompts);
        return true;
    }
    const bool restore = c.prompts.Question(QuestionText(read, interrupted));
    if (!restore && c.Ending()) {
        leftover.lock.reset();
        return false;
    }
    if (restore)
        RestoreAccepted(c, leftover, read, asidePrefix, interrupted);
    else
        KeepDeclined(leftover, asidePrefix, interrupted, c.prompts);
    return true;
}

// A journal whose lock cannot be taken: read and offered, left where it is.
bool OfferUntaken(const journal::UntakenJournal& untaken, OfferContext& c)
{
    journal::JournalRead read = ReadWithProgress(untaken.path, c.progressParent, c.ending);
    if (c.Ending())
        return false;
    if (read.outcome != journal::ReadOutcome::Ok || read.run.PointCount() == 0) {
        if (read.outcome == journal::ReadOutcome::CannotOpen)
            c.prompts.Error(QStringLiteral("Журнал записи %1 не читается: %2.").arg(Native(untaken.path), read.errorText));
        return true;  // nothing to offer; it cannot be moved either
    }
    const QString question = QuestionText(read, InterruptedAt(read, untaken.path))
        + QStringLiteral(" Журнал %1 нельзя забрать из папки журналов (%2): он останется на месте.")
              .arg(Native(untaken.path), untaken.why);
    const bool restore = c.prompts.Question(question);
    if (!restore)
        return !c.Ending();
    const QString graphFileName = read.run.graphFileName;
    const bool armed = !read.run.autoSaveText.isEmpty() && !graphFileName.isEmpty();
    RestoreRecorded(c, untaken.path, std::move(read.run), read.Damaged());
    AfterRestore(c, graphFileName, armed);
    return true;
}

// The recovered points count from their run's clearing, whose clock time the
// journal keeps: it becomes the time origin (nothing else counts from it
// until the next clearing), so that their export has its clock time.
void SetRecoveredTimeOrigin(MainWindow& window, const journal::RecoveredRun& run)
{
    const bool clocked = std::any_of(run.channels.begin(), run.channels.end(), [](const journal::RecoveredChannel& c) {
        return c.clocked && !c.points.empty();
    });
    if (!clocked || run.timeOriginWallMs == 0)
        return;
    const Clock& clock = window.SessionClock();
    window.State().timeOriginMs = clock.MonotonicMs() + (run.timeOriginWallMs - clock.Now().toMSecsSinceEpoch());
}

}  // namespace

QString RecoveredGraphFileName(const QString& graphFileName)
{
    const QString extension = files::ExtensionOf(graphFileName);
    // The suffix goes between name and extension: a 12-character name with a 4-character extension
    // is split after the 8th character. With an empty extension the suffix simply ends the name.
    return graphFileName.left(graphFileName.size() - extension.size()) + QStringLiteral("_восст") + extension;
}

void RestoreRun(MainWindow& window, journal::RecoveredRun run)
{
    channels::ChannelPanel& panel = window.Channels();
    SetRecoveredTimeOrigin(window, run);
    for (int k = 1; k <= channels::kChannelCount; ++k) {
        journal::RecoveredChannel& channel = run.channels[static_cast<size_t>(k - 1)];
        // Points loaded or put back from another journal in that run have no clock time.
        window.State().channelsWithoutClock[static_cast<size_t>(k - 1)] =
            !channel.points.empty() && !(channel.clocked && run.timeOriginWallMs != 0);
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
                           journal::Journal* currentJournal, QWidget* progressParent,
                           const std::function<bool()>& ending)
{
    std::vector<journal::UntakenJournal> untaken;
    std::vector<journal::LeftoverJournal> leftovers = journal::TakeLeftoverJournals(folder, &untaken);
    const journal::SettledRestores settled = journal::SettleRestores(leftovers, QDateTime::currentDateTime());
    OfferContext context{window, prompts, currentJournal, progressParent, ending};
    for (const journal::SettledRestores::Failure& failure : settled.failures) {
        if (!context.Ending())
            prompts.Error(QStringLiteral("Журнал записи %1 не удалось убрать из папки журналов (%2).")
                              .arg(Native(failure.path), failure.why));
    }
    // One run is put back at a start: a second would replace it in the
    // channels once its own journal was gone. The rest stay leftovers (their
    // locks go with `leftovers`) for the next start.
    const auto restEndsHere = [&](bool more) {
        if (context.restored && more)
            prompts.Information(QStringLiteral("Другие журналы прерванных записей будут предложены при следующем запуске."));
        return context.restored;
    };
    for (size_t i = 0; i < leftovers.size(); ++i) {
        if (!Offer(leftovers[i], context) || restEndsHere(i + 1 < leftovers.size() || !untaken.empty()))
            return;
    }
    for (size_t i = 0; i < untaken.size(); ++i) {
        if (!OfferUntaken(untaken[i], context) || restEndsHere(i + 1 < untaken.size()))
            return;
    }
}

}  // namespace rm9::app
