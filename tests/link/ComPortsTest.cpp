/*
 * Checks how port names and speeds from the lists turn into devices and baud rates. Overrides are
 * parsed from "PORT=device" texts, then applied to a ComPortMap on top of the stored settings,
 * which in turn replace the platform's default names. DeviceFor gives the final answer for a port.
 */
#include "link/ComPorts.h"

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace rm9::link {
namespace {

TEST(ComPorts, ListsAndSpeeds)
{
    EXPECT_EQ(PortItems(), (QStringList{"COM1", "COM2", "COM3", "COM4"}));
    EXPECT_EQ(SpeedItems(), (QStringList{"9600", "4800", "2400", "1200", "  600", "  300"}));
    const std::vector<std::optional<int>> expected = {9600, 4800, 2400, 1200, 600, 300};
    // The position in the speed list selects the rate, so the padded text "  600" at index 4 never
    // has to be parsed. An index outside 0 to 5 gives no rate.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(SpeedBaudRate(i), expected[i]) << i;
    EXPECT_EQ(SpeedBaudRate(-1), std::nullopt);
    EXPECT_EQ(SpeedBaudRate(6), std::nullopt);
}

struct OverrideCase {
    QString value;
    QString port;  // empty: refused
    QString device;
};

class PortOverrideCases : public testing::TestWithParam<OverrideCase> {};

TEST_P(PortOverrideCases, ParsesOrRefuses)
{
    const OverrideCase& c = GetParam();
    const PortOverrides parsed = ParsePortOverrides({c.value});
    if (c.port.isEmpty()) {
        EXPECT_TRUE(parsed.overrides.isEmpty());
        ASSERT_EQ(parsed.errors.size(), 1);
        // The error quotes the refused text, so the user can tell which option was wrong.
        EXPECT_TRUE(parsed.errors[0].contains(c.value)) << parsed.errors[0].toStdString();
    } else {
        EXPECT_TRUE(parsed.errors.isEmpty());
        ASSERT_EQ(parsed.overrides.size(), 1);
        EXPECT_EQ(parsed.overrides[0].port, c.port);
        EXPECT_EQ(parsed.overrides[0].device, c.device);
    }
}

// The text splits at the first '=', so "/tmp/a=b" survives as a device. The port is matched in
// either case and stored in capitals, and must be one of the four listed, so COM12 is not read as
// COM1. A blank device is refused.
INSTANTIATE_TEST_SUITE_P(
    Values, PortOverrideCases,
    testing::Values(OverrideCase{"COM1=/dev/pts/3", "COM1", "/dev/pts/3"},
                    OverrideCase{"com4=/dev/ttyUSB0", "COM4", "/dev/ttyUSB0"},
                    OverrideCase{"COM2=/tmp/a=b", "COM2", "/tmp/a=b"},
                    OverrideCase{"COM2=COM7", "COM2", "COM7"},
                    OverrideCase{"COM5=/dev/ttyS4", {}, {}},
                    OverrideCase{"COM0=/dev/ttyS0", {}, {}},
                    OverrideCase{"COM1=", {}, {}},
                    OverrideCase{"COM1= ", {}, {}},
                    OverrideCase{"/dev/ttyUSB0", {}, {}},
                    OverrideCase{"COM12=/dev/x", {}, {}}));

TEST(ComPortMap, SettingsThenCommandLineOverrideThePlatformNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QSettings settings(dir.filePath("rm9.conf"), QSettings::IniFormat);
    settings.setValue(ComPortMap::SettingsKey("COM2"), "/dev/ttyUSB1");
    settings.setValue(ComPortMap::SettingsKey("COM3"), "/dev/ttyUSB2");
    settings.setValue(ComPortMap::SettingsKey("COM4"), "");

    ComPortMap map;
    map.LoadSettings(settings);
    // Both entries name COM3, which also has a stored setting. Apply comes after LoadSettings, so
    // the options win.
    const PortOverrides options = ParsePortOverrides({"COM3=/dev/pts/7", "COM3=/dev/pts/8"});
    map.Apply(options.overrides);

#ifdef Q_OS_WIN
    EXPECT_EQ(map.DeviceFor("COM1"), "COM1");
    EXPECT_EQ(map.DeviceFor("COM4"), "COM4");
#else
    EXPECT_EQ(map.DeviceFor("COM1"), "/dev/ttyS0");
    EXPECT_EQ(map.DeviceFor("COM4"), "/dev/ttyS3");
#endif
    EXPECT_EQ(map.DeviceFor("COM2"), "/dev/ttyUSB1");
    EXPECT_EQ(map.DeviceFor("COM3"), "/dev/pts/8");  // the last option wins
    // Typed text that is no item of the port list opens nothing.
    for (const char* typed : {"", "Порт", "COM5", "com1", "COM1 ", "/dev/ttyS0"})
        EXPECT_EQ(map.DeviceFor(typed), QString()) << typed;
}

}  // namespace
}  // namespace rm9::link
