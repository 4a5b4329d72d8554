#pragma once

#include <QDialog>

class QLabel;

namespace rm9::about {

class DevelopersBox;

// The about box: the program's icon, the maker's name, address and lines, the
// product name and version. No buttons: it is closed with the title bar.
class AboutBox : public QDialog {
    Q_OBJECT
public:
    // `developersBox` is the box a double-click on the icon shows; without
    // one, the about box makes its own when it is first needed.
    explicit AboutBox(QWidget* parent = nullptr, DevelopersBox* developersBox = nullptr);

    void SetDevelopersBox(DevelopersBox* developersBox) { developersBox_ = developersBox; }
    DevelopersBox* Developers();

public slots:
    // A double-click on the icon: shows the developers box modally, above
    // the about box.
    void ShowDevelopersBox();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QLabel* iconLabel_ = nullptr;
    DevelopersBox* developersBox_ = nullptr;
};

}  // namespace rm9::about
