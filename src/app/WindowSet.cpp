#include "app/WindowSet.h"

#include "about/DevelopersBox.h"
#include "about/AffiliateBox.h"
#include "about/AboutBox.h"
#include "app/MainWindow.h"
#include "sensorarray/IonStore.h"
#include "sensorarray/SensorArrayWindow.h"
#include "table/MeasurementTable.h"
#include "table/TableWindow.h"
#include "table/ReportWindow.h"

namespace rm9::app {

WindowSet::WindowSet(Prompts& prompts, const Clock& clock, link::Port& port,
                     const link::ComPortMap& ports, Options options)
    : table_(std::make_unique<table::MeasurementTable>(prompts)),
      ionStore_(std::make_unique<sensorarray::IonStore>())
{
    mainWindow_ = std::make_unique<app::MainWindow>(MainWindowServices{prompts, clock, port, ports, *table_, *ionStore_,
                                                         options.startDirectory,
                                                         options.showSensorArrayButton, options.journal, {},
                                                         options.sleepInhibitor});
    developersBox_ = std::make_unique<about::DevelopersBox>();
    aboutBox_ = std::make_unique<about::AboutBox>(nullptr, developersBox_.get());
    // The report window is made just before the table window, which takes it
    // as the target of its second report; it has no creation steps of its
    // own, so the table window's creation still comes before it in effect.
    reportWindow_ = std::make_unique<table::ReportWindow>();
    tableWindow_ = std::make_unique<table::TableWindow>(*table_, *reportWindow_, prompts, clock);
    sensorArrayWindow_ = std::make_unique<sensorarray::SensorArrayWindow>(*ionStore_, prompts, clock);
    affiliateBox_ = std::make_unique<about::AffiliateBox>();
    mainWindow_->SetWindows(aboutBox_.get(), tableWindow_.get(), sensorArrayWindow_.get());
}

// Members go in reverse order: the windows before the state they show.
WindowSet::~WindowSet() = default;

QList<QWidget*> WindowSet::Windows() const
{
    return {mainWindow_.get(), developersBox_.get(), aboutBox_.get(), tableWindow_.get(),
            sensorArrayWindow_.get(), reportWindow_.get(), affiliateBox_.get()};
}

}  // namespace rm9::app
