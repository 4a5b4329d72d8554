#include "LinkTestSupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <gmock/gmock.h>

namespace rm9::link::testing_support {
std::atomic<long> socketActivations{0};
}

namespace {

// A QSerialPort on a dead descriptor shows as a stream of socket-notifier
// activations; counting them lets a test tell a spinning link without timing.
class CountingApplication final : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        if (event->type() == QEvent::SockAct)
            ++rm9::link::testing_support::socketActivations;
        return QCoreApplication::notify(receiver, event);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    CountingApplication app(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
