#pragma once

#include <QDialog>

namespace rm9::about {

// The developers box: three names, shown modally from the about box.
class DevelopersBox : public QDialog {
    Q_OBJECT
public:
    explicit DevelopersBox(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;
};

}  // namespace rm9::about
