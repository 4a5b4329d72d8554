#pragma once

// A Windows-1251 text file with CR LF line ends, collected in memory and
// written whole through WriteWholeFile (common/SaveFile.h).

#include <QByteArray>
#include <QString>

#include <utility>

namespace rm9 {

// Commit() throws IoError naming the file on failure.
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
