// QSerialPort on Windows reads with overlapped I/O: no notifier to pace.
#include "link/PortReadNotifier.h"

namespace rm9::link {

QSocketNotifier* FindPortReadNotifier(QSerialPort&)
{
    return nullptr;
}

}  // namespace rm9::link
