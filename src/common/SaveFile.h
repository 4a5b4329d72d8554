#pragma once

#include <QByteArray>
#include <QString>

namespace rm9 {

// Every file the program writes goes to a temporary file beside the target,
// which replaces the target only when all bytes were written and synced: a
// failed or interrupted write leaves the former file whole.

// Writes `bytes` as the whole content of `path`. Returns an empty text on
// success, otherwise the system's description of the failure.
QString WriteWholeFile(const QString& path, const QByteArray& bytes);

// As WriteWholeFile, but a failure throws IoError naming the file.
void WriteWholeFileOrThrow(const QString& path, const QByteArray& bytes);

// The text of an I/O error: the file and the system's description.
QString IoErrorText(const QString& path, const QString& systemText);

// A Windows-1251 text file with CR LF line ends, collected in memory and
// written whole by Commit(), which throws IoError on failure.
class TextFileWriter {
public:
    explicit TextFileWriter(QString path) : path_(std::move(path)) {}
    void Write(const QString& text);
    void WriteLine(const QString& text = QString());
    // Raw bytes that are already Windows-1251 (ASCII number texts).
    void WriteBytes(const QByteArray& bytes) { bytes_.append(bytes); }
    void Commit();
    const QByteArray& Bytes() const { return bytes_; }

private:
    QString path_;
    QByteArray bytes_;
};

}  // namespace rm9
