// rm9-journal-info: what the next start would find in crash journals, for the
// figure scripts. For each journal given prints one line:
//   <path> outcome=<ok|foreign|cannot-open|cancelled> points=<n> damaged=<bytes>
//   recording=<0|1> channels=<n1,...,n8>

#include "journal/JournalReader.h"

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

using namespace rm9;

namespace {

// The names are part of the output line that scripts parse. The switch has no default, so
// compilers that check enum switches can point out an outcome added later; the "?" covers a value
// outside the enum.
const char* OutcomeName(journal::ReadOutcome outcome)
{
    switch (outcome) {
    case journal::ReadOutcome::Ok: return "ok";
    case journal::ReadOutcome::Foreign: return "foreign";
    case journal::ReadOutcome::CannotOpen: return "cannot-open";
    case journal::ReadOutcome::Cancelled: return "cancelled";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList paths = application.arguments().mid(1);
    if (paths.isEmpty()) {
        std::fprintf(stderr, "usage: rm9-journal-info JOURNAL...\n");
        return 2;
    }
    for (const QString& path : paths) {
        // The result lives for one pass of the loop, so the points of one journal are released
        // before the next is read.
        const journal::JournalRead read = journal::ReadJournal(path);
        QStringList perChannel;
        for (const journal::RecoveredChannel& channel : read.run.channels)
            perChannel << QString::number(channel.points.size());
        // A line is printed whatever the outcome, so a script has to check outcome= before it uses
        // the counts.
        std::printf("%s outcome=%s points=%lld damaged=%lld recording=%d channels=%s\n", qPrintable(path),
                    OutcomeName(read.outcome), static_cast<long long>(read.run.PointCount()),
                    static_cast<long long>(read.damagedBytes), read.run.recording ? 1 : 0,
                    qPrintable(perChannel.join(QLatin1Char(','))));
    }
    // Unreadable or foreign journals do not change the exit status; only a call without paths
    // returns 2.
    return 0;
}
