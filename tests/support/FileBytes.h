#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

namespace rm9::testing_support {

// The whole content of a file, or "<missing>" when it cannot be opened.
inline QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return "<missing>";
    return f.readAll();
}

}  // namespace rm9::testing_support
