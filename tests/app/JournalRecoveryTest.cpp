#include "app/JournalRecovery.h"
#include "app/MainWindow.h"
#include "app/QtPrompts.h"
#include "app/SystemEnd.h"
#include "common/LocaleText.h"
#include "common/SaveFile.h"
#include "export/ChannelRows.h"
#include "export/ExportRows.h"
#include "files/GraphFileFormat.h"
#include "files/GraphFiles.h"
#include "journal/Journal.h"
#include "journal/JournalReader.h"
#include "link/ComPorts.h"
#include "link/FrameEncoder.h"
#include "sensorarray/IonStore.h"
#include "support/FakePrompts.h"
#include "support/FileBytes.h"
#include "support/NullPort.h"
#include "support/TestFiles.h"
#include "table/MeasurementTable.h"
#include "support/ManualClock.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <map>

namespace rm9::app {
namespace {

using testing_support::FakePrompts;

// One run of the program: its window with its own journal in the shared folder.
struct Program {
    Program(const QString& journalFolder, const QString& startDir)
    {
        QString error;
        // Each Program creates its own journal in the folder, so after a crash the folder holds
        // the old one and the new one side by side.
        journal = journal::Journal::Create(journalFolder, clock, &error);
        EXPECT_TRUE(journal) << error.toStdString();
        // The window gets a plain pointer to the journal; ownership stays with this struct.
        MainWindowServices services{prompts, clock, port, ports, table, store, startDir, false, journal.get()};
        window = std::make_unique<MainWindow>(services);
    }
    // Killed after the last sync: nothing after it.
    void Crash()
    {
        // What was received so far must be on disk before the objects go, because the next Program
        // can learn of it only through the folder.
        journal->Sync();
        // The window goes first since it still holds the pointer to the journal.
        window.reset();
        journal.reset();
    }
    void Mark(int k) { Box(k)->setChecked(true); }
    // Check boxes are found by object name, which ends in the channel number counted from 1.
    QCheckBox* Box(int k) { return window->findChild<QCheckBox*>(QStringLiteral("CheckBox%1").arg(k)); }
    QString Text(const char* name)
    {
        // Label texts are held back for the screen's pace, so they are flushed before being read.
        window->FlushDisplay();
        return window->findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    // Frames of the given wire channels, 16 ms apart.
    void Receive(std::initializer_list<int> wireChannels, int rounds)
    {
        for (int r = 0; r < rounds; ++r) {
            for (int c : wireChannels) {
                // The clock moves before each frame, so no two points share a time. With three
                // channels, one round takes 48 ms.
                clock.AdvanceMs(16);
                // The value depends on round and channel, so points that were swapped, lost or
                // mixed between channels show up in the comparison. Channel byte 2 in round 1, for
                // example, sends 7 + 0.37 + 2 = 9.37.
                window->ReceiveBytes(link::EncodeMeasurementFrame(static_cast<quint8>(c), 7.0f + 0.37f * r + c, 3,
                                                                  c == 2 ? "Na  " : "pH  "));
            }
        }
    }
    // Points as raw bit patterns. Comparing these demands that recovery returns each double
    // exactly; a comparison of values would also accept 0.0 for -0.0.
    std::vector<std::pair<quint64, quint64>> Bits(int k)
    {
        std::vector<std::pair<quint64, quint64>> out;
        for (const channels::Point& p : window->Channels().SeriesOf(k).Points())
            out.emplace_back(std::bit_cast<quint64>(p.x), std::bit_cast<quint64>(p.y));
        return out;
    }

    FakePrompts prompts;
    ManualClock clock;
    testing_support::NullPort port;
    link::ComPortMap ports;
    table::MeasurementTable table{prompts};
    sensorarray::IonStore store;
    // Declared before the window, so that at normal destruction too the window goes first and its
    // journal pointer stays valid.
    std::unique_ptr<journal::Journal> journal;
    std::unique_ptr<MainWindow> window;
};

class JournalRecoveryTest : public testing::Test {
protected:
    QString Folder() const { return folder_.path(); }
    QStringList Files(const QString& pattern) const { return QDir(Folder()).entryList({pattern}, QDir::Files); }

    // A program that records channels 1 and 3 (2 unmarked) with the
    // automatic save armed on data/run1.g01, and is killed during the run.
    void CrashedRun(Program& a)
    {
        a.Mark(1);
        a.Mark(3);
        // The answer has to be queued before the file dialog is asked for.
        a.prompts.fileAnswers.push_back(data_.filePath(QStringLiteral("run1.g01")));
        a.window->ChooseAutoSaveFile();
        a.window->StartStopRun();
        // 40 rounds over three channels give 40 points each to channels 1 and 3. Channel 2
        // receives its frames too but is not marked, so 80 points are recorded in all.
        a.Receive({0, 1, 2}, 40);
        // Points and labels are copied while the window exists; Crash destroys it.
        for (int k : {1, 2, 3})
            expected_[k] = a.Bits(k);
        label3_ = a.Text("StaticText8");
        readout1_ = a.Text("StaticText2");
        a.Crash();
    }

    // Journals, start folder and graph files are kept in separate folders, so a test can tell that
    // nothing was written among the graphs.
    QTemporaryDir folder_;
    QTemporaryDir start_;
    QTemporaryDir data_;
    std::map<int, std::vector<std::pair<quint64, quint64>>> expected_;
    QString label3_;
    QString readout1_;
};

TEST_F(JournalRecoveryTest, YesPutsTheRunBackStoppedAndSavesItBesideTheArmedName)
{
    QDateTime interrupted;  // when the last points were recorded, not the file's time
    {
        Program a(Folder(), start_.path());
        CrashedRun(a);
        interrupted = a.clock.Now();
    }
    ASSERT_EQ(expected_[1].size(), 40u);
    ASSERT_TRUE(expected_[2].empty());
    ASSERT_NE(interrupted.date(), QFileInfo(Folder() + QLatin1Char('/') + Files(QStringLiteral("*.rm9j")).value(0)).lastModified().date());

    Program b(Folder(), start_.path());
    b.prompts.questionAnswers.push_back(true);
    OfferLeftoverJournals(Folder(), *b.window, b.prompts, b.journal.get());

    ASSERT_EQ(b.prompts.boxes.size(), 2) << b.prompts.boxes.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(b.prompts.boxes[0], QStringLiteral("Question: Восстановить данные записи, прерванной %1 %2? (80 точек)")
                                      .arg(ShortDateText(interrupted.date()), LongTimeText(interrupted.time())));
    const QString g1 = data_.filePath(QStringLiteral("run1_восст.g01"));
    const QString g3 = data_.filePath(QStringLiteral("run1_восст.g03"));
    const QStringList written{g1, data_.filePath(QStringLiteral("run1_восст.c01")), g3,
                              data_.filePath(QStringLiteral("run1_восст.c03"))};
    QStringList shown;
    for (const QString& path : written)
        shown << QDir::toNativeSeparators(path);
    EXPECT_EQ(b.prompts.boxes[1], QStringLiteral("Information: Данные записи восстановлены; графики записаны в файлы:\n")
                                      + shown.join(QLatin1Char('\n')));
    for (int k : {1, 2, 3})
        EXPECT_EQ(b.Bits(k), expected_[k]) << "channel " << k;
    EXPECT_TRUE(b.Box(1)->isChecked());
    EXPECT_FALSE(b.Box(2)->isChecked());
    EXPECT_TRUE(b.Box(3)->isChecked());
    EXPECT_EQ(b.Text("StaticText8"), label3_);
    EXPECT_NE(label3_, QStringLiteral("3"));
    EXPECT_EQ(b.Text("StaticText2"), readout1_);
    EXPECT_EQ(b.Text("StaticText6"), QStringLiteral("run1.g01"));
    EXPECT_EQ(b.window->GraphFiles().GraphFileName(), data_.filePath(QStringLiteral("run1.g01")));
    EXPECT_FALSE(b.window->State().recording);
    EXPECT_EQ(b.window->findChild<QPushButton*>(QStringLiteral("Button8"))->text(), QStringLiteral("Старт"));
    // The same bytes the automatic save writes; the armed name itself untouched.
    EXPECT_EQ(testing_support::ReadAll(g1), files::BinaryGraphBytes(b.window->Channels().SeriesOf(1)));
    EXPECT_EQ(testing_support::ReadAll(g3), files::BinaryGraphBytes(b.window->Channels().SeriesOf(3)));
    EXPECT_FALSE(QFile::exists(data_.filePath(QStringLiteral("run1.g01"))));
    // The old journal is gone: what it held is in this program's journal now.
    EXPECT_EQ(Files(QStringLiteral("*.rm9j")), QStringList{QFileInfo(b.journal->Path()).fileName()});

    // This program is killed too: the recovered run comes back once more.
    b.Crash();
    Program c(Folder(), start_.path());
    c.prompts.questionAnswers.push_back(true);
    OfferLeftoverJournals(Folder(), *c.window, c.prompts, c.journal.get());
    ASSERT_FALSE(c.prompts.boxes.isEmpty());
    EXPECT_TRUE(c.prompts.boxes[0].endsWith(QStringLiteral("(80 точек)")));
    for (int k : {1, 2, 3})
        EXPECT_EQ(c.Bits(k), expected_[k]) << "channel " << k;
}

// The restored points recorded since the run's clearing are exported with
// that clearing's clock time; a channel loaded in that run stays without it.
TEST_F(JournalRecoveryTest, RestoredChannelsAreExportedWithTheirRunsClockTime)
{
    const QDateTime origin(QDate(2027, 1, 2), QTime(10, 0, 5), Qt::OffsetFromUTC, 3 * 3600);
    {
        Program a(Folder(), start_.path());
        a.clock.SetWallClockBase(origin.addMSecs(-7000));
        a.clock.AdvanceMs(7000);
        a.window->ClearGraphs();  // the origin
        a.Mark(1);
        channels::VectorSeries loaded;
        loaded.Append(0.75, 3.0);
        const QString graph = data_.filePath(QStringLiteral("old.g02"));
        ASSERT_TRUE(WriteWholeFile(graph, files::BinaryGraphBytes(loaded)).isEmpty());
        a.prompts.fileAnswers.push_back(graph);
        a.window->LoadGraphFile();
        a.window->StartStopRun();
        a.Receive({0}, 5);
        a.Crash();
    }
    Program b(Folder(), start_.path());
    b.clock.SetWallClockBase(origin.addDays(3));  // another day: the origin is the journal's
    b.prompts.questionAnswers.push_back(true);
    OfferLeftoverJournals(Folder(), *b.window, b.prompts, b.journal.get());
    ASSERT_EQ(b.window->Channels().SeriesOf(1).Count(), 5);
    EXPECT_FALSE(b.window->State().channelsWithoutClock[0]);
    EXPECT_TRUE(b.window->State().channelsWithoutClock[1]);

    const QString csv = data_.filePath(QStringLiteral("restored.csv"));
    b.prompts.fileAnswers.push_back(csv);
    ASSERT_TRUE(b.window->ExportChannelData(dataexport::FileKind::Csv, nullptr));
    const QString text = QString::fromUtf8(testing_support::ReadAll(csv));
    const channels::Series& first = b.window->Channels().SeriesOf(1);
    const QDateTime firstAt = origin.addMSecs(std::llround(first.X(0) * 1000.0));
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n") + dataexport::IsoText(firstAt) + QLatin1Char(',')))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Начало отсчёта,") + dataexport::IsoText(origin))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\r\n,0.75,"))) << text.toStdString();  // the loaded channel
}

TEST_F(JournalRecoveryTest, NoKeepsTheJournalAsideAndStartsClean)
{
    {
        Program a(Folder(), start_.path());
        CrashedRun(a);
    }
    Program b(Folder(), start_.path());
    b.prompts.questionAnswers.push_back(false);
    OfferLeftoverJournals(Folder(), *b.window, b.prompts, b.journal.get());

    const QStringList aside = Files(QStringLiteral("interrupted-*.rm9j-aside"));
    ASSERT_EQ(aside.size(), 1);
    ASSERT_EQ(b.prompts.boxes.size(), 2);
    EXPECT_TRUE(b.prompts.boxes[0].startsWith(QStringLiteral("Question: ")));
    EXPECT_EQ(b.prompts.boxes[1], QStringLiteral("Information: Данные прерванной записи сохранены в файле %1.")
                                      .arg(QDir::toNativeSeparators(Folder() + QLatin1Char('/') + aside[0])));
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(b.window->Channels().SeriesOf(k).Count(), 0);
        EXPECT_FALSE(b.Box(k)->isChecked());
    }
    EXPECT_EQ(b.Text("StaticText6"), QString());
    EXPECT_TRUE(QDir(data_.path()).isEmpty());

    // Offered once only: the next start asks nothing.
    Program c(Folder(), start_.path());
    OfferLeftoverJournals(Folder(), *c.window, c.prompts, c.journal.get());
    EXPECT_TRUE(c.prompts.boxes.isEmpty());
}

TEST_F(JournalRecoveryTest, WithoutAnArmedSaveTheUserIsToldToSave)
{
    {
        Program a(Folder(), start_.path());
        a.Mark(2);
        a.window->StartStopRun();
        a.Receive({1}, 5);
        a.Crash();
    }
    Program b(Folder(), start_.path());
    b.prompts.questionAnswers.push_back(true);
    OfferLeftoverJournals(Folder(), *b.window, b.prompts, b.journal.get());
    ASSERT_EQ(b.prompts.boxes.size(), 2);
    EXPECT_TRUE(b.prompts.boxes[0].endsWith(QStringLiteral("? (5 точек)")));
    EXPECT_EQ(b.prompts.boxes[1], QStringLiteral("Information: Данные записи восстановлены. Подключение к прибору "
                                                 "очищает графики: сохраните их кнопкой \"Запись\"."));
    EXPECT_EQ(b.window->Channels().SeriesOf(2).Count(), 5);
    EXPECT_TRUE(QDir(data_.path()).isEmpty());
}

TEST_F(JournalRecoveryTest, AJournalWithoutPointsIsDroppedSilently)
{
    {
        Program a(Folder(), start_.path());
        a.Mark(1);
        a.Crash();
    }
    Program b(Folder(), start_.path());
    OfferLeftoverJournals(Folder(), *b.window, b.prompts, b.journal.get());
    EXPECT_TRUE(b.prompts.boxes.isEmpty());
    EXPECT_EQ(Files(QStringLiteral("*.rm9j")), QStringList{QFileInfo(b.journal->Path()).fileName()});
    EXPECT_TRUE(Files(QStringLiteral("*aside")).isEmpty());
}

TEST_F(JournalRecoveryTest, AForeignFileIsSetAsideWithAMessage)
{
    const QString foreign = Folder() + QStringLiteral("/notes.rm9j");
    {
        QFile f(foreign);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a journal at all\r\n");
    }
    Program b(Folder(), start_.path());
    OfferLeftoverJournals(Folder(), *b.window, b.prompts, b.journal.get());
    const QStringList aside = Files(QStringLiteral("damaged-*.rm9j-aside"));
    ASSERT_EQ(aside.size(), 1);
    ASSERT_EQ(b.prompts.boxes.size(), 1);
    EXPECT_EQ(b.prompts.boxes[0],
              QStringLiteral("Error: Файл %1 в папке журналов не является журналом записи RM-9 или повреждён. "
                             "Он отложен под именем %2.")
                  .arg(QDir::toNativeSeparators(foreign),
                       QDir::toNativeSeparators(Folder() + QLatin1Char('/') + aside[0])));
    EXPECT_EQ(testing_support::ReadAll(Folder() + QLatin1Char('/') + aside[0]), QByteArray("not a journal at all\r\n"));
}

// The file of the one leftover journal in `folder`, with one bit flipped at `at`
// (the middle when negative).
QByteArray FlipBitOfTheJournal(const QString& folder, qsizetype at)
{
    const QStringList names = QDir(folder).entryList({QStringLiteral("*.rm9j")}, QDir::Files);
    EXPECT_EQ(names.size(), 1);
    QFile f(folder + QLatin1Char('/') + names.value(0));
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    QByteArray bytes = f.readAll();
    if (at < 0)
        at = bytes.size() / 2;
    bytes[at] = static_cast<char>(bytes[at] ^ 0x04);
    f.seek(0);
    f.write(bytes);
    return bytes;
}

// A journal damaged in the middle: every whole block comes back, the question
// says part was passed over, and the file is kept, whatever the answer.
TEST_F(JournalRecoveryTest, DamageInTheMiddleCostsOneBlockAndTheJournalIsKept)
{
    for (const bool yes : {true, false}) {
        QTemporaryDir folder;
        QDateTime interrupted;
        {
            Program a(folder.path(), start_.path());
            a.Mark(1);
            a.window->StartStopRun();
            for (int b = 0; b < 5; ++b) {
                a.Receive({0}, 10);
                a.journal->WriteBlock();
            }
            interrupted = a.clock.Now();
            a.Crash();
        }
        const QByteArray damaged = FlipBitOfTheJournal(folder.path(), -1);  // the middle
        const QStringList names = QDir(folder.path()).entryList({QStringLiteral("*.rm9j")}, QDir::Files);
        const QString path = folder.path() + QLatin1Char('/') + names.value(0);
        const journal::JournalRead read = journal::ReadJournal(path);
        ASSERT_GT(read.damagedBytes, 0);

        Program b(folder.path(), start_.path());
        b.prompts.questionAnswers.push_back(yes);
        OfferLeftoverJournals(folder.path(), *b.window, b.prompts, b.journal.get());
        ASSERT_EQ(b.prompts.boxes.size(), 2) << b.prompts.boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(b.prompts.boxes[0],
                  QStringLiteral("Question: Восстановить данные записи, прерванной %1 %2? (40 точек) "
                                 "Часть журнала повреждена и пропущена (байт: %3).")
                      .arg(ShortDateText(interrupted.date()), LongTimeText(interrupted.time()))
                      .arg(read.damagedBytes));
        EXPECT_EQ(b.window->Channels().SeriesOf(1).Count(), yes ? 40 : 0);
        const QStringList aside = QDir(folder.path()).entryList({QStringLiteral("damaged-*.rm9j-aside")}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << yes;
        EXPECT_EQ(testing_support::ReadAll(folder.path() + QLatin1Char('/') + aside[0]), damaged);
    }
}

// A journal whose only block with points is damaged reads as empty: it is
// set aside with a message, never removed.
TEST_F(JournalRecoveryTest, AJournalEmptyThroughDamageIsSetAsideWithAMessage)
{
    {
        Program a(Folder(), start_.path());
        a.Mark(2);
        a.window->StartStopRun();
        a.Receive({1}, 5);
        a.Crash();
    }
    const QByteArray damaged = FlipBitOfTheJournal(Folder(), 100);
    const QString path = Folder() + QLatin1Char('/') + Files(QStringLiteral("*.rm9j")).value(0);
    Program b(Folder(), start_.path());
    OfferLeftoverJournals(Folder(), *b.window, b.prompts, b.journal.get());
    const QStringList aside = Files(QStringLiteral("damaged-*.rm9j-aside"));
    ASSERT_EQ(aside.size(), 1);
    ASSERT_EQ(b.prompts.boxes.size(), 1);
    EXPECT_EQ(b.prompts.boxes[0], QStringLiteral("Error: Журнал записи %1 повреждён, точек в нём не найдено. "
                                                 "Он отложен под именем %2.")
                                      .arg(QDir::toNativeSeparators(path),
                                           QDir::toNativeSeparators(Folder() + QLatin1Char('/') + aside[0])));
    EXPECT_EQ(testing_support::ReadAll(Folder() + QLatin1Char('/') + aside[0]), damaged);
    EXPECT_EQ(b.window->Channels().SeriesOf(2).Count(), 0);
}

// Where the "restore complete" record's block starts in a journal's bytes.
qsizetype RestoreCompleteBlock(const QByteArray& bytes)
{
    for (qsizetype at = bytes.indexOf("RMjb"); at >= 0; at = bytes.indexOf("RMjb", at + 1))
        if (at + 12 < bytes.size() && static_cast<unsigned char>(bytes[at + 12]) == 0x44)
            return at;
    return -1;
}

// Killed after "Да": once the restored run is durable in the new journal but
// before the old one was removed, and while the restore was still being
// written. The next start asks once, with every point.
TEST_F(JournalRecoveryTest, KilledDuringTheRestoreTheNextStartAsksOnce)
{
    for (const bool finished : {true, false}) {
        QTemporaryDir folder;
        {
            Program a(folder.path(), start_.path());
            CrashedRun(a);
        }
        const QString leftover = folder.path() + QLatin1Char('/') + QDir(folder.path()).entryList({QStringLiteral("*.rm9j")}).value(0);
        const QByteArray leftoverBytes = testing_support::ReadAll(leftover);
        QString copy;
        {
            Program b(folder.path(), start_.path());
            b.prompts.questionAnswers.push_back(true);
            OfferLeftoverJournals(folder.path(), *b.window, b.prompts, b.journal.get());
            ASSERT_FALSE(QFile::exists(leftover)) << "removed once the restore was durable";
            copy = b.journal->Path();
            b.Crash();
        }
        // What the disk held at the moment of the kill.
        {
            QFile f(leftover);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(leftoverBytes);
        }
        if (!finished) {
            const QByteArray bytes = testing_support::ReadAll(copy);
            const qsizetype cut = RestoreCompleteBlock(bytes);
            ASSERT_GT(cut, 0);
            QFile f(copy);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes.left(cut));
        }
        Program c(folder.path(), start_.path());
        c.prompts.questionAnswers.push_back(true);
        OfferLeftoverJournals(folder.path(), *c.window, c.prompts, c.journal.get());
        const QStringList questions = c.prompts.boxes.filter(QStringLiteral("Question: "));
        ASSERT_EQ(questions.size(), 1) << finished << c.prompts.boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(questions[0].endsWith(QStringLiteral("(80 точек)"))) << questions[0].toStdString();
        for (int k : {1, 2, 3})
            EXPECT_EQ(c.Bits(k), expected_[k]) << finished << " channel " << k;
        EXPECT_EQ(QDir(folder.path()).entryList({QStringLiteral("*.rm9j")}), QStringList{QFileInfo(c.journal->Path()).fileName()})
            << finished;
    }
}

// Two runs were interrupted: "Да" to the first puts it back, and the second
// is not offered over it (it would replace the first in the channels once the
// first's journal had gone) but stays for the next start.
TEST_F(JournalRecoveryTest, OneRunIsPutBackAStartTheOthersWait)
{
    {
        Program a(Folder(), start_.path());
        CrashedRun(a);
    }
    QString second;
    {
        Program s(Folder(), start_.path());
        s.Mark(4);
        s.window->StartStopRun();
        s.Receive({3}, 3);
        second = QFileInfo(s.journal->Path()).fileName();
        s.Crash();
    }
    {
        Program b(Folder(), start_.path());
        b.prompts.questionAnswers = {true, true};
        OfferLeftoverJournals(Folder(), *b.window, b.prompts, b.journal.get());
        ASSERT_EQ(b.prompts.boxes.filter(QStringLiteral("Question: ")).size(), 1)
            << b.prompts.boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(b.prompts.boxes.back(),
                  QStringLiteral("Information: Другие журналы прерванных записей будут предложены при следующем запуске."));
        for (int k : {1, 2, 3})
            EXPECT_EQ(b.Bits(k), expected_[k]) << "channel " << k;
        EXPECT_TRUE(Files(QStringLiteral("*.rm9j")).contains(second));
        b.window.reset();
        b.journal->CloseAndRemove();  // a normal end
    }
    Program c(Folder(), start_.path());
    c.prompts.questionAnswers.push_back(true);
    OfferLeftoverJournals(Folder(), *c.window, c.prompts, c.journal.get());
    const QStringList questions = c.prompts.boxes.filter(QStringLiteral("Question: "));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].endsWith(QStringLiteral("(3 точек)"))) << questions[0].toStdString();
    EXPECT_EQ(c.window->Channels().SeriesOf(4).Count(), 3);
}

// SIGTERM, SIGHUP or the session's end while the question is open: no answer.
// The journal stays a leftover (no "interrupted-…" file), nothing more is
// asked, and the next start offers it again.
TEST_F(JournalRecoveryTest, TheSystemsEndDuringTheQuestionIsNoAnswer)
{
    {
        Program a(Folder(), start_.path());
        CrashedRun(a);
    }
    {
        Program second(Folder(), start_.path());  // a second leftover, after the first
        second.Mark(4);
        second.window->StartStopRun();
        second.Receive({3}, 3);
        second.Crash();
    }
    const QStringList leftovers = Files(QStringLiteral("*.rm9j"));
    ASSERT_EQ(leftovers.size(), 2);
    {
        Program b(Folder(), start_.path());
        SystemEnd end;
        end.SetTargets(&b.window->Session(), b.window.get(), b.journal.get());
        b.prompts.onBox = [&end] { end.EndNow(); };
        OfferLeftoverJournals(Folder(), *b.window, b.prompts, b.journal.get(), nullptr, [&end] { return end.Ended(); });
        QCoreApplication::removePostedEvents(qApp, QEvent::MetaCall);  // the exit EndNow queued
        ASSERT_EQ(b.prompts.boxes.size(), 1) << b.prompts.boxes.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(b.prompts.boxes[0].startsWith(QStringLiteral("Question: ")));
        EXPECT_TRUE(end.Ended());
    }
    EXPECT_TRUE(Files(QStringLiteral("*aside")).isEmpty());
    EXPECT_EQ(Files(QStringLiteral("*.rm9j")), leftovers);
    EXPECT_TRUE(Files(QStringLiteral("*.lock")).isEmpty());
    Program c(Folder(), start_.path());
    OfferLeftoverJournals(Folder(), *c.window, c.prompts, c.journal.get());
    EXPECT_EQ(c.prompts.boxes.filter(QStringLiteral("Question: ")).size(), 2);
}

// A leftover on a volume that became read-only, or on a full disk, cannot be
// locked, moved or removed: it is offered all the same, the question says it
// stays where it is and why, "Да" puts the run back, and the file is left as
// it was, to be offered again.
TEST_F(JournalRecoveryTest, ALeftoverThatCannotBeTakenIsOfferedAndStays)
{
    for (const bool readOnly : {true, false}) {
        testing_support::SmallDisk disk(512);
        if (!disk.Ready())
            GTEST_SKIP() << disk.WhyNot().toStdString();
        const QString folder = disk.FilePath(QStringLiteral("journal"));
        {
            Program a(folder, start_.path());
            CrashedRun(a);
        }
        const QString path = folder + QLatin1Char('/') + QDir(folder).entryList({QStringLiteral("*.rm9j")}).value(0);
        const QByteArray bytes = testing_support::ReadAll(path);
        QString why;
        if (readOnly) {
            if (!disk.MakeReadOnly())
                continue;  // only the Linux tmpfs becomes read-only
            why = testing_support::SmallDisk::ReadOnlyVolumeText();
        } else {
            ASSERT_TRUE(disk.Fill());
            why = testing_support::DiskFullText();
        }
        for (int start = 0; start < 2; ++start) {
            Program b(Folder(), start_.path());  // its own journal elsewhere
            b.prompts.questionAnswers.push_back(true);
            OfferLeftoverJournals(folder, *b.window, b.prompts, b.journal.get());
            ASSERT_FALSE(b.prompts.boxes.isEmpty()) << readOnly;
            EXPECT_TRUE(b.prompts.boxes[0].startsWith(QStringLiteral("Question: Восстановить данные записи, прерванной ")));
            EXPECT_TRUE(b.prompts.boxes[0].endsWith(
                QStringLiteral("(80 точек) Журнал %1 нельзя забрать из папки журналов (%2): он останется на месте.")
                    .arg(QDir::toNativeSeparators(path), why)))
                << b.prompts.boxes[0].toStdString();
            for (int k : {1, 2, 3})
                EXPECT_EQ(b.Bits(k), expected_[k]) << "channel " << k;
            EXPECT_EQ(testing_support::ReadAll(path), bytes);
            b.journal->CloseAndRemove();
        }
    }
}

TEST(RecoveredGraphFileName, SaysItIsRecoveredBeforeTheExtension)
{
    EXPECT_EQ(RecoveredGraphFileName(QStringLiteral("D:\\lab\\run5.g01")), QStringLiteral("D:\\lab\\run5_восст.g01"));
    // The dot in the folder name is not the start of an extension. With no extension in the last
    // part of the path, the mark goes at the very end.
    EXPECT_EQ(RecoveredGraphFileName(QStringLiteral("/lab.old/run5")), QStringLiteral("/lab.old/run5_восст"));
}

// The real question box: Russian buttons, "Да" answers true, "Нет" false.
TEST(QtPromptsQuestion, AsksWithDaAndNet)
{
    for (const bool yes : {true, false}) {
        QStringList seen;
        // Question blocks until the box is closed, so the click has to come from a timer that runs
        // inside the box's own event loop.
        QTimer clicker;
        clicker.setInterval(10);
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A tick may come before the box is up; the next one tries again.
            if (!box)
                return;
            // The text goes in first and the button captions after it, so the first entry is the
            // question and two buttons make at least three entries.
            seen << box->text();
            for (QAbstractButton* b : box->buttons())
                seen << b->text();
            for (QAbstractButton* b : box->buttons()) {
                if (b->text() == (yes ? QStringLiteral("Да") : QStringLiteral("Нет")))
                    b->click();
            }
        });
        clicker.start();
        QtPrompts prompts;
        EXPECT_EQ(prompts.Question(QStringLiteral("Восстановить?")), yes);
        ASSERT_GE(seen.size(), 3);
        EXPECT_EQ(seen[0], QStringLiteral("Восстановить?"));
        EXPECT_TRUE(seen.contains(QStringLiteral("Да")) && seen.contains(QStringLiteral("Нет")));
    }
}

}  // namespace
}  // namespace rm9::app
