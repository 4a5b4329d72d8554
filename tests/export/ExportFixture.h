#pragma once

// The small run the export tests write: two channels, one recorded (with
// clock time) and one loaded from a file (without), against an origin at a
// fixed UTC offset so that the texts do not depend on the machine's zone.

#include "channels/Series.h"
#include "export/ChannelRows.h"

#include <QDateTime>


namespace rm9::testing_support {

struct ExportFixture {
    ExportFixture()
    {
        recorded.Append(0.0, 1.5);
        recorded.Append(0.25, -0.1);
        recorded.Append(1.0, 2.0);
        loaded.Append(0.25, 7.0);
        loaded.Append(2.0, 1e-7);
    }
    std::vector<dataexport::ChannelColumn> Columns() const
    {
        return {{1, QStringLiteral("pH \"1\""), QStringLiteral("мВ"), &recorded, true},
                {3, QStringLiteral("3"), QString(), &loaded, false}};
    }
    const QDateTime origin{QDate(2027, 1, 2), QTime(10, 31, 41), Qt::OffsetFromUTC, 3 * 3600};
    const dataexport::ExportInfo info{{QStringLiteral("Программа"), QStringLiteral("RM-9 1.0")},
                                      {QStringLiteral("Порт"), QStringLiteral("COM1; 9600")}};
    channels::VectorSeries recorded;
    channels::VectorSeries loaded;
};

}  // namespace rm9::testing_support
