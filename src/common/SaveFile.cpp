// Writing whole files safely: the part every system shares (following
// symbolic links, the names of temporary files and their clean-up, the
// error texts). The system calls are in SaveFilePosix.cpp / SaveFileWindows.cpp.
#include "common/SaveFile.h"

#include "common/Errors.h"
#include "common/SaveFilePlatform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <climits>
#include <system_error>

namespace rm9 {

namespace {

// The same limit as the system's for a chain of symbolic links.
constexpr int kMaxLinkHops = 40;

// The final target of `path`, following a chain of symbolic links (a
// dangling link's target is where the file will be made). Empty when the
// chain loops.
QString FinalTarget(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        const QFileInfo info(current);
        if (!info.isSymbolicLink())
            return current;
        current = info.symLinkTarget();
    }
    return QString();
}

// A temporary file of a process that no longer runs is left over from a save
// that was killed. Files of running processes (and of processes this one may
// not look at, which also run) are left alone.
void RemoveStaleTempFiles(const QString& folder)
{
    static const QRegularExpression ours(QStringLiteral("^\\.rm9\\.([0-9]{1,10})\\.[0-9a-f]{8}\\.tmp$"));
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({QStringLiteral(".rm9.*.tmp")}, QDir::Files | QDir::Hidden | QDir::NoSymLinks);
    const qint64 own = QCoreApplication::applicationPid();
    for (const QString& name : names) {
        const QRegularExpressionMatch match = ours.match(name);
        if (!match.hasMatch())
            continue;
        const qint64 pid = match.captured(1).toLongLong();
        if (pid == own || pid <= 0 || pid > INT_MAX || !save_file::ProcessHasEnded(pid))
            continue;
        QFile::remove(dir.filePath(name));
    }
}

}  // namespace

namespace save_file {

QString TempFileName()
{
    return QStringLiteral(".rm9.%1.%2.tmp")
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

}  // namespace save_file

QString WriteWholeFile(const QString& path, const ByteSource& source)
{
    // Written by hand rather than with QSaveFile, whose messages hide the
    // system's words ("Unknown error" for a full disk) and which replaces
    // read-only files and symbolic links.
    const QString target = FinalTarget(path);
    if (target.isEmpty())
        return QString::fromLocal8Bit(std::make_error_code(std::errc::too_many_symbolic_link_levels).message());
    RemoveStaleTempFiles(QFileInfo(target).absolutePath());
    return save_file::WriteTarget(target, source);
}

QByteArray CollectBytes(const ByteSource& source)
{
    QByteArray all;
    QByteArray piece;
    for (bool more = true; more;) {
        more = source(piece);
        all += piece;
    }
    return all;
}

QString WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    return WriteWholeFile(path, [&bytes](QByteArray& piece) {
        piece = bytes;  // shared, not copied
        return false;
    });
}

QString IoErrorText(const QString& path, const QString& systemText)
{
    return QStringLiteral("Ошибка записи файла %1: %2").arg(QDir::toNativeSeparators(path), systemText);
}

void WriteWholeFileOrThrow(const QString& path, const QByteArray& bytes)
{
    const QString error = WriteWholeFile(path, bytes);
    if (!error.isEmpty())
        throw IoError(IoErrorText(path, error));
}

}  // namespace rm9
