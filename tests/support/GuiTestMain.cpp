#include <QApplication>
#include <gmock/gmock.h>

// Window tests run under QT_QPA_PLATFORM=offscreen with one QApplication.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
