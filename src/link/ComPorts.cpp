/*
 * Maps the port names a user picks, COM1 to COM4, to real device names, and supplies the lists of
 * ports and speeds. A ComPortMap starts from the platform's defaults, LoadSettings replaces those
 * named in the settings, and Apply puts the parsed command-line values on top. The later call
 * wins, so LoadSettings has to come before Apply for the command line to have the last word.
 */
#include "link/ComPorts.h"

#include <QRegularExpression>
#include <array>

namespace rm9::link {
namespace {

constexpr int kPortCount = 4;
// Same order as SpeedItems, since SpeedBaudRate takes a position in that list: index 2 is "2400"
// there and 2400 here.
constexpr std::array<int, 6> kBaudRates = {9600, 4800, 2400, 1200, 600, 300};

QString DefaultDevice(int n)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
#endif
}

}  // namespace

QStringList PortItems()
{
    QStringList items;
    for (int n = 1; n <= kPortCount; ++n)
        items << QStringLiteral("COM%1").arg(n);
    return items;
}

QStringList SpeedItems()
{
    return {QStringLiteral("9600"), QStringLiteral("4800"), QStringLiteral("2400"),
            QStringLiteral("1200"), QStringLiteral("  600"), QStringLiteral("  300")};
}

std::optional<int> SpeedBaudRate(int index)
{
    if (index < 0 || index >= int(kBaudRates.size()))
        return std::nullopt;
    return kBaudRates[index];
}

PortOverrides ParsePortOverrides(const QStringList& values)
{
    static const QRegularExpression pattern(
        QStringLiteral("^COM([1-4])=(.+)$"), QRegularExpression::CaseInsensitiveOption);
    PortOverrides result;
    for (const QString& value : values) {
        const QRegularExpressionMatch match = pattern.match(value);
        // Trimming is just for this test: COM1= followed by blanks is an error, while an accepted
        // device keeps its blanks. A bad value adds an error and the rest are still parsed.
        if (!match.hasMatch() || match.captured(2).trimmed().isEmpty()) {
            result.errors << QStringLiteral(
                                 "Неверное значение --port \"%1\": нужно COMn=УСТРОЙСТВО, n от 1 до 4")
                                 .arg(value);
            continue;
        }
        // The name is rebuilt in capitals because the pattern ignores case while the map's keys
        // are upper case: com2=/dev/pts/3 gives COM2 and /dev/pts/3.
        result.overrides.append({QStringLiteral("COM") + match.captured(1), match.captured(2)});
    }
    return result;
}

QCommandLineOption PortCommandLineOption()
{
    return QCommandLineOption(
        QStringList{QStringLiteral("port")},
        QStringLiteral("Устройство для порта COMn из списка портов (можно повторять)."),
        QStringLiteral("COMn=УСТРОЙСТВО"));
}

QString PortMappingHelp()
{
    // The QSettings object is made just to ask for its file name; under Windows the native format
    // is the registry, so a registry path appears there.
    return QStringLiteral(
        "Порты COM1..COM4 из списка портов:\n"
        "  в Windows COMn — это устройство COMn;\n"
        "  в других системах COMn — это /dev/ttyS<n-1> (COM1 = /dev/ttyS0).\n"
        "Другое устройство задаётся в файле настроек (группа [ports], ключ COMn,\n"
        "например COM1=/dev/ttyUSB0) или, поверх него, в командной строке:\n"
        "  rm9 --port COM1=/dev/ttyUSB0 --port COM2=/dev/pts/3\n"
        "Файл настроек: %1.")
        .arg(QSettings(QSettings::NativeFormat, QSettings::UserScope,
                       QString::fromLatin1(ComPortMap::kOrganisation),
                       QString::fromLatin1(ComPortMap::kApplication))
                 .fileName());
}

ComPortMap::ComPortMap()
{
    for (int n = 1; n <= kPortCount; ++n)
        devices_.insert(QStringLiteral("COM%1").arg(n), DefaultDevice(n));
}

QString ComPortMap::SettingsKey(const QString& portText)
{
    return QStringLiteral("ports/") + portText;
}

void ComPortMap::LoadSettings(const QSettings& settings)
{
    for (const QString& port : PortItems()) {
        const QString device = settings.value(SettingsKey(port)).toString().trimmed();
        // A missing or blank entry keeps the device set before.
        if (!device.isEmpty())
            devices_[port] = device;
    }
}

void ComPortMap::Apply(const QList<PortOverride>& overrides)
{
    for (const PortOverride& o : overrides) {
        // Names outside the four are skipped, so the map gains no new keys; when a port is
        // repeated, its last value wins.
        if (devices_.contains(o.port))
            devices_[o.port] = o.device;
    }
}

QString ComPortMap::DeviceFor(const QString& portText) const
{
    // An unknown name gives an empty string.
    return devices_.value(portText);
}

}  // namespace rm9::link
