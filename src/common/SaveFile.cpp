#include "common/SaveFile.h"

#include "common/Cp1251.h"
#include "common/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#endif

#ifdef Q_OS_UNIX
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace rm9 {

namespace {

// The same limit as the system's for a chain of symbolic links.
constexpr int kMaxLinkHops = 40;

QString ErrcText(std::errc e)
{
    return QString::fromLocal8Bit(std::make_error_code(e).message());
}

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

// ".rm9.<pid>.<8 hex digits>.tmp": at most 29 characters, whatever the target.
QString TempFileName()
{
    return QStringLiteral(".rm9.%1.%2.tmp")
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
}

}  // namespace

#ifdef Q_OS_UNIX

namespace {

QString SystemText(int error)
{
    return qt_error_string(error);
}

// Returns 0 or the errno of the failure.
int WriteAll(int fd, const QByteArray& bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, static_cast<size_t>(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return EIO;
        written += n;
    }
    return 0;
}

// A temporary file of a process that no longer runs is left over from a save
// that was killed. Files of running processes (and of processes this one may
// not signal, which also run) are left alone.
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
        if (pid == own || pid <= 0 || pid > INT_MAX)
            continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
            continue;
        QFile::remove(dir.filePath(name));
    }
}

// Makes the rename durable as well as the bytes. A failure here changes
// nothing the user could act on, so it is not reported.
void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

// Writes a new file beside `target` and renames it over the target. `former`
// is the target's status when it exists.
QString ReplaceByRename(const QString& target, const ByteSource& source, const struct stat* former)
{
    const QString folder = QFileInfo(target).absolutePath();
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0;; ++attempt) {
        temp = QFile::encodeName(folder + QLatin1Char('/') + TempFileName());
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            break;
        if (errno != EEXIST || attempt > 8)
            return SystemText(errno);
    }
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(temp.constData());
        return SystemText(error);
    };
    QByteArray piece;
    for (bool more = true; more;) {
        more = source(piece);
        if (const int error = WriteAll(fd, piece))
            return fail(error);
    }
    if (former) {
        mode_t mode = former->st_mode & 07777;
        // Owner and group first: changing them clears set-id bits. Where they
        // cannot be kept, the set-id bits are not given to the new owner.
        if (::fchown(fd, former->st_uid, former->st_gid) != 0)
            mode &= ~mode_t(S_ISUID | S_ISGID);
        if (::fchmod(fd, mode) != 0)
            return fail(errno);
    }
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return SystemText(error);
    }
    if (::rename(temp.constData(), QFile::encodeName(target).constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        return SystemText(error);
    }
    SyncFolder(folder);
    return QString();
}

// Rewrites a hard-linked file in place (`fd` is open for writing on it), so
// that all its names keep showing one file.
QString RewriteInPlace(int fd, const QByteArray& bytes)
{
    auto fail = [fd](int error) {
        ::close(fd);
        return SystemText(error);
    };
#ifdef Q_OS_LINUX
    // Reserve the blocks first: a full disk is met before a byte changes.
    if (!bytes.isEmpty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(bytes.size())) != 0
        && errno != EOPNOTSUPP && errno != ENOSYS)
        return fail(errno);
#endif
    if (::lseek(fd, 0, SEEK_SET) != 0)
        return fail(errno);
    if (const int error = WriteAll(fd, bytes))
        return fail(error);
    if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 || ::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0)
        return SystemText(errno);
    return QString();
}

}  // namespace

QString WriteWholeFile(const QString& path, const ByteSource& source)
{
    // Written by hand rather than with QSaveFile, whose messages hide the
    // system's words ("Unknown error" for a full disk) and which replaces
    // read-only files and symbolic links.
    const QString target = FinalTarget(path);
    if (target.isEmpty())
        return ErrcText(std::errc::too_many_symbolic_link_levels);
    RemoveStaleTempFiles(QFileInfo(target).absolutePath());
    const QByteArray native = QFile::encodeName(target);
    struct stat former;
    if (::stat(native.constData(), &former) != 0) {
        if (errno != ENOENT)
            return SystemText(errno);
        return ReplaceByRename(target, source, nullptr);
    }
    if (S_ISDIR(former.st_mode))
        return SystemText(EISDIR);
    if (!S_ISREG(former.st_mode))
        return QStringLiteral("не является обычным файлом");
    // rename() needs write permission on the folder only; the file's own
    // permission is checked here. A file without any write permission was
    // protected on purpose and is refused even where the system would let
    // this user write it (root).
    if ((former.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return SystemText(EACCES);
    const int fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return SystemText(errno);
    if (former.st_nlink > 1)
        return RewriteInPlace(fd, CollectBytes(source));
    ::close(fd);
    return ReplaceByRename(target, source, &former);
}

bool OpenRegularFileForReading(QFile& file, const QString& path)
{
    // Opening a FIFO for reading blocks until a writer comes, unless it is
    // opened non-blocking: open so, then look at what was opened.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    (void)::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

#else  // a plain fallback: same checks through Qt, no owner, no hard links, no clean-up

#ifdef Q_OS_WIN
namespace {

// The system's own words for a Windows error code.
QString WindowsErrorText(DWORD code)
{
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
        reinterpret_cast<LPWSTR>(&buffer), 0, nullptr);
    const QString text = length ? QString::fromWCharArray(buffer, int(length)).trimmed()
                                : QStringLiteral("код ошибки %1").arg(code);
    ::LocalFree(buffer);
    return text;
}

}  // namespace
#endif

QString WriteWholeFile(const QString& path, const ByteSource& source)
{
    const QString targetPath = FinalTarget(path);
    if (targetPath.isEmpty())
        return ErrcText(std::errc::too_many_symbolic_link_levels);
    const QFileInfo target(targetPath);
    if (target.exists()) {
        if (target.isDir())
            return ErrcText(std::errc::is_a_directory);
        if (!target.isWritable())
            return ErrcText(std::errc::permission_denied);
    }
    const QByteArray bytes = CollectBytes(source);
    QFile temp;
    for (int attempt = 0;; ++attempt) {
        temp.setFileName(target.absolutePath() + QLatin1Char('/') + TempFileName());
        if (temp.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
            break;
        if (temp.error() != QFileDevice::OpenError || !temp.exists() || attempt > 8)
            return temp.errorString();
    }
    auto fail = [&temp]() {
        const QString error = temp.errorString();
        temp.close();
        temp.remove();
        return error;
    };
    qint64 written = 0;
    while (written < bytes.size()) {
        const qint64 n = temp.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            return fail();
        written += n;
    }
    if (target.exists())
        temp.setPermissions(QFile::permissions(targetPath));
#ifdef Q_OS_WIN
    if (!::FlushFileBuffers(reinterpret_cast<HANDLE>(::_get_osfhandle(temp.handle())))) {
        const QString error = WindowsErrorText(::GetLastError());
        temp.close();
        temp.remove();
        return error;
    }
#endif
    temp.close();
    if (temp.error() != QFileDevice::NoError)
        return fail();
#ifdef Q_OS_WIN
    // Replaces the target in one step and returns only once the rename is on
    // the disk.
    if (!::MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(temp.fileName()).utf16()),
                       reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(targetPath).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const QString error = WindowsErrorText(::GetLastError());
        temp.remove();
        return error;
    }
    return QString();
#else
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(temp.fileName().toStdU16String()),
                            std::filesystem::path(targetPath.toStdU16String()), ec);
    if (ec) {
        temp.remove();
        return QString::fromLocal8Bit(ec.message());
    }
    return QString();
#endif
}

bool OpenRegularFileForReading(QFile& file, const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    file.setFileName(path);
    return file.open(QIODevice::ReadOnly);
}

#endif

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

void TextFileWriter::Write(const QString& text)
{
    bytes_.append(ToCp1251(text));
}

void TextFileWriter::WriteLine(const QString& text)
{
    Write(text);
    bytes_.append("\r\n", 2);
}

void TextFileWriter::Commit()
{
    WriteWholeFileOrThrow(path_, bytes_);
}

}  // namespace rm9
