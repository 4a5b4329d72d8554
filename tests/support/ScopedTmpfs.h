#pragma once

#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

namespace rm9::testing_support {

// A small tmpfs mounted over a temporary folder, to make a full disk or a
// read-only folder for real, even as root (who ignores folder permissions).
// Mounting needs root; where it is refused, Mounted() is false and the test
// skips itself.
class ScopedTmpfs {
public:
    explicit ScopedTmpfs(int sizeKiB)
    {
        const QByteArray options = "size=" + QByteArray::number(sizeKiB) + "k";
        mounted_ = dir_.isValid()
            && ::mount("tmpfs", dir_.path().toLocal8Bit().constData(), "tmpfs", 0, options.constData()) == 0;
    }
    ~ScopedTmpfs()
    {
        if (mounted_)
            ::umount2(dir_.path().toLocal8Bit().constData(), MNT_DETACH);
    }
    ScopedTmpfs(const ScopedTmpfs&) = delete;
    ScopedTmpfs& operator=(const ScopedTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    QString FilePath(const QString& name) const { return dir_.filePath(name); }
    // Makes the file system read-only: every create, write and rename fails.
    bool MakeReadOnly()
    {
        return mounted_
            && ::mount("tmpfs", dir_.path().toLocal8Bit().constData(), "tmpfs",
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

}  // namespace rm9::testing_support
