#pragma once

#include <QCommandLineOption>
#include <QMap>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <optional>

namespace rm9::link {

// Items of the port list: "COM1" .. "COM4".
QStringList PortItems();

// Items of the speed list: "9600", "4800", "2400", "1200", "  600", "  300".
QStringList SpeedItems();

// Bits per second of speed list item `index`; nothing for an index that is no
// item (text typed into the list).
std::optional<int> SpeedBaudRate(int index);

// A `--port COMn=DEVICE` override, already checked.
struct PortOverride {
    QString port;    // "COM1" .. "COM4"
    QString device;  // as given: "/dev/ttyUSB0", "/dev/pts/3", "COM7"
};

struct PortOverrides {
    QList<PortOverride> overrides;  // in command-line order
    QStringList errors;             // one text per malformed value, Russian
};

// Checks the values of the --port option ("COMn=DEVICE", n from 1 to 4; the
// port name is accepted in any letter case).
PortOverrides ParsePortOverrides(const QStringList& values);

// The --port option for QCommandLineParser (repeatable, value "COMn=DEVICE").
QCommandLineOption PortCommandLineOption();

// The paragraph of `rm9 --help` that tells how COM1..COM4 are found.
QString PortMappingHelp();

// Which device each item of the port list opens.
//
// On Windows COMn is the device COMn; elsewhere it is /dev/ttyS<n-1>. The
// user's settings file (key "ports/COMn") and then the command line override
// this, on every platform.
class ComPortMap {
public:
    ComPortMap();

    // Reads "ports/COM1" .. "ports/COM4" where present and not empty.
    void LoadSettings(const QSettings& settings);
    void Apply(const QList<PortOverride>& overrides);

    // The device for a port list text, or an empty text when the text is no
    // item of the list (the connect then fails).
    QString DeviceFor(const QString& portText) const;

    // The settings of the program: organisation "RM-9", application "rm9".
    static constexpr const char* kOrganisation = "RM-9";
    static constexpr const char* kApplication = "rm9";
    static QString SettingsKey(const QString& portText);

private:
    QMap<QString, QString> devices_;
};

}  // namespace rm9::link
