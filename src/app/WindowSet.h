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
class TForm2;
class TForm3;
}
namespace rm9::sensorarray {
class IonStore;
class TForm4;
}
namespace rm9::about {
class TAboutBox;
class TAbout2;
class TMyClip;
}

namespace rm9::app {

class TForm1;

// The program's seven windows and the state that outlives them, created once
// at start-up and kept until the end. The table and the sensor-array store
// exist before any window: the main window's creation loads the store.
class WindowSet {
public:
    struct Options {
        QString startDirectory;
        bool showSensorArrayButton = false;
    };
    WindowSet(Prompts& prompts, const Clock& clock, link::Port& port, const link::ComPortMap& ports,
              Options options);
    ~WindowSet();

    TForm1& Form1() { return *form1_; }
    about::TMyClip& MyClip() { return *myClip_; }
    about::TAboutBox& AboutBox() { return *aboutBox_; }
    table::TForm3& Form3() { return *form3_; }
    sensorarray::TForm4& Form4() { return *form4_; }
    table::TForm2& Form2() { return *form2_; }
    about::TAbout2& About2() { return *about2_; }
    table::MeasurementTable& Table() { return *table_; }
    sensorarray::IonStore& IonStore() { return *ionStore_; }

    // Form1, MyClip, AboutBox, Form3, Form4, Form2, About2.
    QList<QWidget*> Windows() const;

private:
    std::unique_ptr<table::MeasurementTable> table_;
    std::unique_ptr<sensorarray::IonStore> ionStore_;
    std::unique_ptr<TForm1> form1_;
    std::unique_ptr<about::TMyClip> myClip_;
    std::unique_ptr<about::TAboutBox> aboutBox_;
    std::unique_ptr<table::TForm2> form2_;
    std::unique_ptr<table::TForm3> form3_;
    std::unique_ptr<sensorarray::TForm4> form4_;
    std::unique_ptr<about::TAbout2> about2_;
};

}  // namespace rm9::app
