// The journal on Windows: the folder of the journals.
#include "journal/JournalFolder.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

namespace rm9::journal {
namespace {

// A journal may grow to hundreds of megabytes: it lives in the local
// application data (%LOCALAPPDATA%), never in the roaming profile that is
// copied to the server at every logon.
TEST(JournalFolder, IsInTheLocalApplicationDataNotTheRoamingProfile)
{
    const QString local = QDir::fromNativeSeparators(qEnvironmentVariable("LOCALAPPDATA"));
    const QString roaming = QDir::fromNativeSeparators(qEnvironmentVariable("APPDATA"));
    ASSERT_FALSE(local.isEmpty());
    ASSERT_FALSE(roaming.isEmpty());
    const QString folder = DefaultJournalFolder();
    EXPECT_TRUE(folder.startsWith(local + QLatin1Char('/'), Qt::CaseInsensitive)) << folder.toStdString();
    EXPECT_FALSE(folder.startsWith(roaming + QLatin1Char('/'), Qt::CaseInsensitive)) << folder.toStdString();
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/journal"))) << folder.toStdString();
}

}  // namespace
}  // namespace rm9::journal
