#pragma once

#include <QByteArray>
#include <QString>

namespace rm9 {

// Windows-1251, the code page of every text file the program writes and of the
// channel names the instrument sends. Characters outside it become '?'.
QByteArray ToCp1251(const QString& text);
QString FromCp1251(const QByteArray& bytes);

// A channel name as shown: the four bytes decoded, ending at the first zero byte.
QString ChannelNameText(const QByteArray& nameBytes);

}  // namespace rm9
