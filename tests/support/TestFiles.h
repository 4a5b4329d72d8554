#pragma once

// What the file tests need of the system, made the way each system makes it
// (TestFilesPosix.cpp, TestFilesWindows.cpp; see TestFiles.cmake).

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace rm9::testing_support {

// Things in place of a file that an ordinary open would wait on or act upon,
// and that every reader must refuse, all with names ending in `suffix`
// (".g03"): a FIFO without a writer in `folder` (POSIX); the device names
// NUL, CON, COM1 and AUX in `folder` and a named pipe (Windows).
// They last as long as the object.
class SpecialFiles {
public:
    SpecialFiles(const QString& folder, const QString& suffix);
    ~SpecialFiles();
    SpecialFiles(const SpecialFiles&) = delete;
    SpecialFiles& operator=(const SpecialFiles&) = delete;
    // Full paths; empty when they could not be made.
    const QStringList& Paths() const { return paths_; }

private:
    QStringList paths_;
    void* pipe_ = nullptr;  // Windows: the server end of the pipe
};

// Something at `path` that an ordinary read cannot simply read: a FIFO
// without a writer (POSIX, where an ordinary open waits for one); a file that
// this program holds open without sharing, as another program may hold it
// (Windows, where every other open fails). Lasts as long as the object.
class BlockedFile {
public:
    explicit BlockedFile(const QString& path);
    ~BlockedFile();
    BlockedFile(const BlockedFile&) = delete;
    BlockedFile& operator=(const BlockedFile&) = delete;
    bool Ready() const { return ready_; }

private:
    bool ready_ = false;
    void* handle_ = nullptr;
};

// Protects a file as its user would (no write permission on POSIX, the
// read-only attribute on Windows), or lifts the protection.
bool MakeReadOnly(const QString& path, bool readOnly = true);
bool IsReadOnly(const QString& path);

// What the system says of a file protected so (WriteWholeFile's refusal).
QString ReadOnlyText();
// What the system says of a full disk.
QString DiskFullText();

// The id of a process that ran and has ended; no other process gets the id
// while the object lives.
class EndedProcess {
public:
    EndedProcess();
    ~EndedProcess();
    EndedProcess(const EndedProcess&) = delete;
    EndedProcess& operator=(const EndedProcess&) = delete;
    qint64 Pid() const { return pid_; }

private:
    qint64 pid_ = 0;
    void* handle_ = nullptr;
};

// The id of another process that runs while the object lives.
class RunningProcess {
public:
    RunningProcess();
    ~RunningProcess();
    RunningProcess(const RunningProcess&) = delete;
    RunningProcess& operator=(const RunningProcess&) = delete;
    qint64 Pid() const { return pid_; }

private:
    qint64 pid_ = 0;
    void* handle_ = nullptr;
};

// A folder on a small volume, to fill the disk for real. On Linux a tmpfs of
// `sizeKiB` mounted over a temporary folder (needs root). On Windows no volume
// can be made without administrator rights: a folder on a volume with little
// free space may be named in RM9_TEST_SMALL_DISK (a fresh folder is made in it
// and removed). Where neither is there, Ready() is false and WhyNot() says why.
class SmallDisk {
public:
    explicit SmallDisk(int sizeKiB);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Ready() const { return !folder_.isEmpty(); }
    QString WhyNot() const { return whyNot_; }
    QString FilePath(const QString& name) const { return folder_ + QLatin1Char('/') + name; }
    QString Folder() const { return folder_; }
    // Makes the volume read-only: every create, write and rename fails. Only
    // the Linux tmpfs can do it.
    bool MakeReadOnly();
    // What the system says of a write on a read-only volume.
    static QString ReadOnlyVolumeText();
    // Fills the volume with the file "fill" until not one byte more fits;
    // false when the file cannot be made.
    bool Fill()
    {
        QFile fill(FilePath(QStringLiteral("fill")));
        if (!fill.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
            return false;
        const QByteArray chunk(4096, 'x');
        while (fill.write(chunk) == chunk.size()) {
        }
        while (fill.write("x", 1) == 1) {
        }
        return true;
    }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString folder_;
    QString whyNot_;
    bool mounted_ = false;
};

}  // namespace rm9::testing_support
