#include "common/SaveFile.h"

#include "common/Cp1251.h"
#include "common/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#endif

namespace rm9 {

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

QString WriteWholeFile(const QString& path, const QByteArray& bytes)
{
    // Written by hand rather than with QSaveFile, whose messages hide the
    // system's words ("Unknown error" for a full disk).
    const QFileInfo target(path);
    QFile temp;
    for (int attempt = 0;; ++attempt) {
        temp.setFileName(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                         + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0')));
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
#ifdef Q_OS_UNIX
    if (::fsync(temp.handle()) != 0) {
        const QString error = qt_error_string(errno);
        temp.close();
        temp.remove();
        return error;
    }
#endif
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
                       reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(target.absoluteFilePath()).utf16()),
                       MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const QString error = WindowsErrorText(::GetLastError());
        temp.remove();
        return error;
    }
    return QString();
#else
    std::error_code ec;
    std::filesystem::rename(std::filesystem::path(temp.fileName().toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()), ec);
    if (ec) {
        temp.remove();
        return QString::fromLocal8Bit(ec.message());
    }
    return QString();
#endif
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
