#include <QCoreApplication>
#include <gmock/gmock.h>

// The journal's timers need an application object; nothing here waits on them.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
