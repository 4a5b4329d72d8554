// The file tests' system helpers on POSIX systems (see TestFiles.h).
#include "support/TestFiles.h"

#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace rm9::testing_support {

SpecialFiles::SpecialFiles(const QString& folder, const QString& suffix)
{
    // Creating the FIFO opens neither end, so the constructor can't block. The path is listed only
    // when the node was really made; if the folder is absent or the name is taken, Paths() stays
    // empty.
    const QString fifo = folder + QStringLiteral("/pipe") + suffix;
    if (::mkfifo(QFile::encodeName(fifo).constData(), 0644) == 0)
        paths_ << fifo;
}

SpecialFiles::~SpecialFiles() = default;

// mkfifo refuses a path that already exists, so `ready_` is true only for a FIFO made here.
BlockedFile::BlockedFile(const QString& path) : ready_(::mkfifo(QFile::encodeName(path).constData(), 0644) == 0) {}

BlockedFile::~BlockedFile() = default;

bool MakeReadOnly(const QString& path, bool readOnly)
{
    return ::chmod(QFile::encodeName(path).constData(), readOnly ? 0444 : 0644) == 0;
}

bool IsReadOnly(const QString& path)
{
    struct stat st {};
    // Judged by the mode bits rather than by trying a write, which root could do anyway. 0644 &
    // 0222 leaves 0200, so not read-only; 0444 & 0222 leaves 0. A file that can't be examined
    // counts as not read-only.
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_mode & 0222) == 0;
}

QString ReadOnlyText()
{
    return qt_error_string(EACCES);
}

QString DiskFullText()
{
    return qt_error_string(ENOSPC);
}

EndedProcess::EndedProcess()
{
    const pid_t child = ::fork();
    // The child leaves through _exit so that it runs none of the exit handlers and flushes none of
    // the buffers it inherited from the test program.
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    pid_ = child;
}

EndedProcess::~EndedProcess() = default;

// The parent of the test program serves as the other process. It isn't ours, so the destructor has
// nothing to end.
RunningProcess::RunningProcess() : pid_(::getppid()) {}

RunningProcess::~RunningProcess() = default;

SmallDisk::SmallDisk(int sizeKiB) : dir_(std::make_unique<QTemporaryDir>())
{
    const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k";
    mounted_ = dir_->isValid()
        && ::mount("tmpfs", QFile::encodeName(dir_->path()).constData(), "tmpfs", 0, options.constData()) == 0;
    if (mounted_)
        folder_ = dir_->path();
    else
        whyNot_ = QStringLiteral("cannot mount a tmpfs here (needs root): ") + qt_error_string(errno);
}

SmallDisk::~SmallDisk()
{
    // Runs before `dir_` is destroyed, so QTemporaryDir finds its own folder again and can remove
    // it. MNT_DETACH lets the unmount succeed even while a file on the volume is still open.
    if (mounted_)
        ::umount2(QFile::encodeName(dir_->path()).constData(), MNT_DETACH);
}

bool SmallDisk::MakeReadOnly()
{
    return mounted_
        && ::mount("tmpfs", QFile::encodeName(dir_->path()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

QString SmallDisk::ReadOnlyVolumeText()
{
    return qt_error_string(EROFS);
}

}  // namespace rm9::testing_support
