#pragma once

#include "common/Clock.h"
#include "common/Prompts.h"

#include <QList>
#include <QString>

#include <memory>

class QWidget;

namespace rm9::link {
class ComPortMap;
class Port;
}
namespace rm9::table {
class MeasurementTable;
class ReportWindow;
class TableWindow;
}
namespace rm9::sensorarray {
class IonStore;
class SensorArrayWindow;
}
namespace rm9::journal {
class Journal;
}
namespace rm9::about {
class AboutBox;
class AffiliateBox;
class DevelopersBox;
}

namespace rm9::app {

class MainWindow;
class SleepInhibitor;

// The program's seven windows and the state that outlives them, created once
// at start-up and kept until the end. The table and the sensor-array store
// exist before any window: the main window's creation loads the store.
class WindowSet {
public:
    struct Options {
        QString startDirectory;
        bool showSensorArrayButton = false;
        journal::Journal* journal = nullptr;
        SleepInhibitor* sleepInhibitor = nullptr;  // held while a run records
    };
    WindowSet(Prompts& prompts, const Clock& clock, link::Port& port, const link::ComPortMap& ports,
              Options options);
    ~WindowSet();

    // Accessors are named after the classes they return, so the types are
    // written with their namespaces here.
    app::MainWindow& MainWindow() { return *mainWindow_; }
    about::DevelopersBox& DevelopersBox() { return *developersBox_; }
    about::AboutBox& AboutBox() { return *aboutBox_; }
    table::TableWindow& TableWindow() { return *tableWindow_; }
    sensorarray::SensorArrayWindow& SensorArrayWindow() { return *sensorArrayWindow_; }
    table::ReportWindow& ReportWindow() { return *reportWindow_; }
    about::AffiliateBox& AffiliateBox() { return *affiliateBox_; }
    table::MeasurementTable& Table() { return *table_; }
    sensorarray::IonStore& IonStore() { return *ionStore_; }

    // In the order of creation: main window, developers box, about box,
    // table window, sensor-array window, report window, affiliate box.
    QList<QWidget*> Windows() const;

private:
    std::unique_ptr<table::MeasurementTable> table_;
    std::unique_ptr<sensorarray::IonStore> ionStore_;
    std::unique_ptr<app::MainWindow> mainWindow_;
    std::unique_ptr<about::DevelopersBox> developersBox_;
    std::unique_ptr<about::AboutBox> aboutBox_;
    std::unique_ptr<table::ReportWindow> reportWindow_;
    std::unique_ptr<table::TableWindow> tableWindow_;
    std::unique_ptr<sensorarray::SensorArrayWindow> sensorArrayWindow_;
    std::unique_ptr<about::AffiliateBox> affiliateBox_;
};

}  // namespace rm9::app
