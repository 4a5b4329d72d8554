// The journal's writes and sync on POSIX systems (see JournalSync.h).
#include "journal/JournalSync.h"

#include <cerrno>
#include <unistd.h>

namespace rm9::journal {

QString WriteToFile(QFile& file, const QByteArray& bytes)
{
    qint64 written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.handle(), bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return qt_error_string(n < 0 ? errno : EIO);
        written += n;
    }
    return QString();
}

QString SyncFile(QFile& file)
{
#ifdef Q_OS_LINUX
    const int result = ::fdatasync(file.handle());  // the size is data; times are not needed
#else
    const int result = ::fsync(file.handle());
#endif
    return result == 0 ? QString() : qt_error_string(errno);
}

}  // namespace rm9::journal
