// Writing whole files safely on POSIX systems: write, fsync and rename, with
// the former file's mode and owner; hard-linked files rewritten in place.
#include "common/SaveFilePlatform.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rm9 {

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

// Writes a new file beside `target` and renames it over the target. `former`
// is the target's status when it exists.
QString ReplaceByRename(const QString& target, const ByteSource& source, const struct stat* former)
{
    const QString folder = QFileInfo(target).absolutePath();
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0;; ++attempt) {
        temp = QFile::encodeName(folder + QLatin1Char('/') + save_file::TempFileName());
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0)
            break;
        if (errno != EEXIST || attempt > 8)
            return SystemText(errno);
    }
    auto discard = [&] {
        ::close(fd);
        ::unlink(temp.constData());
    };
    auto fail = [&](int error) {
        discard();
        return SystemText(error);
    };
    if (const int error = save_file::WritePieces<int>(
            source, [&](const QByteArray& piece) { return WriteAll(fd, piece); }, discard))
        return fail(error);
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

namespace save_file {

bool ProcessHasEnded(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

QString WriteTarget(const QString& target, const ByteSource& source)
{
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
    if (former.st_nlink > 1) {
        QByteArray bytes;
        try {
            bytes = CollectBytes(source);
        } catch (...) {
            ::close(fd);
            throw;
        }
        return RewriteInPlace(fd, bytes);
    }
    ::close(fd);
    return ReplaceByRename(target, source, &former);
}

}  // namespace save_file

void SyncFolder(const QString& folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        (void)::fsync(fd);
        ::close(fd);
    }
}

}  // namespace rm9
