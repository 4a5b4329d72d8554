#include "app/WindowSet.h"

#include "about/N_clip.h"
#include "about/ion_c11.h"
#include "about/n_va02.h"
#include "app/ion_c01.h"
#include "sensorarray/IonStore.h"
#include "sensorarray/ion_c03.h"
#include "table/MeasurementTable.h"
#include "table/Tablion.h"
#include "table/ion_10.h"

namespace rm9::app {

WindowSet::WindowSet(Prompts& prompts, const Clock& clock, link::Port& port,
                     const link::ComPortMap& ports, Options options)
    : table_(std::make_unique<table::MeasurementTable>(prompts)),
      ionStore_(std::make_unique<sensorarray::IonStore>())
{
    form1_ = std::make_unique<TForm1>(MainWindowServices{prompts, clock, port, ports, *table_, *ionStore_,
                                                         options.startDirectory,
                                                         options.showSensorArrayButton});
    myClip_ = std::make_unique<about::TMyClip>();
    aboutBox_ = std::make_unique<about::TAboutBox>(nullptr, myClip_.get());
    // The report window is made just before the table window, which takes it
    // as the target of its second report; it has no creation steps of its
    // own, so the table window's creation still comes before it in effect.
    form2_ = std::make_unique<table::TForm2>();
    form3_ = std::make_unique<table::TForm3>(*table_, *form2_, prompts, clock);
    form4_ = std::make_unique<sensorarray::TForm4>(*ionStore_, prompts, clock);
    about2_ = std::make_unique<about::TAbout2>();
    form1_->SetWindows(aboutBox_.get(), form3_.get(), form4_.get());
}

// Members go in reverse order: the windows before the state they show.
WindowSet::~WindowSet() = default;

QList<QWidget*> WindowSet::Windows() const
{
    return {form1_.get(), myClip_.get(), aboutBox_.get(), form3_.get(),
            form4_.get(), form2_.get(), about2_.get()};
}

}  // namespace rm9::app
