#pragma once

#include <QDialog>

class QFrame;
class QLabel;

namespace rm9::about {

class TMyClip;

// The about box: the program's icon, the maker's name, address and lines, the
// product name and version. No buttons: it is closed with the title bar.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    // `developersBox` is the box a double-click on the icon shows; without
    // one, the about box makes its own when it is first needed.
    explicit TAboutBox(QWidget* parent = nullptr, TMyClip* developersBox = nullptr);

    void SetDevelopersBox(TMyClip* developersBox) { developersBox_ = developersBox; }
    TMyClip* DevelopersBox();

    QFrame* Panel1 = nullptr;
    QLabel* ProgramIcon = nullptr;
    QLabel* MakerName = nullptr;
    QLabel* Address1 = nullptr;
    QLabel* Address2 = nullptr;
    QLabel* Address3 = nullptr;
    QLabel* Products1 = nullptr;
    QLabel* Products2 = nullptr;
    QLabel* Products3 = nullptr;
    QLabel* Phone = nullptr;
    QLabel* Web = nullptr;
    QLabel* Mail = nullptr;
    QLabel* ProductName = nullptr;
    QLabel* Version = nullptr;

public slots:
    void FormCreate();
    void FormCloseQuery(bool& canClose);
    // Shows the developers box modally, above the about box.
    void ProgramIconDblClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    TMyClip* developersBox_ = nullptr;
};

}  // namespace rm9::about
