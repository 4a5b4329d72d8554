#include "link/SerialLink.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <utility>

namespace rm9::link {
namespace {

// The port's buffer is read out in pieces of this size, all of it every poll.
constexpr qint64 kReadPiece = 64 * 1024;

qint64 SteadyNowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Sets a flag for the lifetime of a scope, also when an exception leaves it.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace

SerialLink::SerialLink(Port& port, Prompts& prompts, std::function<void(QByteArrayView)> deliver,
                       QObject* parent)
    : QObject(parent), port_(port), prompts_(prompts), deliver_(std::move(deliver)),
      nowNs_(SteadyNowNs)
{
    readTimer_.setInterval(kPollMs);
    connect(&readTimer_, &QTimer::timeout, this, &SerialLink::ReadPort);
    deliverTimer_.setSingleShot(true);
    deliverTimer_.setInterval(0);
    connect(&deliverTimer_, &QTimer::timeout, this, &SerialLink::DeliverQueued);
    noticeTimer_.setSingleShot(true);
    noticeTimer_.setInterval(0);
    connect(&noticeTimer_, &QTimer::timeout, this, &SerialLink::ShowOverflowNotices);
    // Bytes are read as soon as the port tells of them, inside its own
    // notification: a turn of the event loop of their own would cost a poll
    // for each arrival. QSerialPort allows reading and closing there; while a
    // delivery begun there holds a box open it tells of nothing more (it does
    // not recurse), and the read timer reads on.
    toldOfArrivals_ = port_.SetArrivalHandler([this] { ReadPort(); });
}

SerialLink::~SerialLink()
{
    port_.SetArrivalHandler({});
    Close();
}

void SerialLink::SetPollInterval()
{
    // While the device is away it is tried again every kPollsPerRetry polls.
    readTimer_.setInterval(toldOfArrivals_ && !waitingForDevice_ ? kWatchMs : kPollMs);
}

bool SerialLink::Open(const QString& device, int baudRate)
{
    Close();
    baudRate_ = baudRate;
    if (device.isEmpty() || !port_.Open(device, baudRate))
        return false;
    device_ = device;
    open_ = true;
    waitingForDevice_ = false;
    MarkGap();  // nothing of an earlier connection joins the new bytes
    SetPollInterval();
    readTimer_.start();
    return true;
}

void SerialLink::Close()
{
    readTimer_.stop();
    deliverTimer_.stop();
    open_ = false;
    waitingForDevice_ = false;
    DiscardQueued();
    if (port_.IsOpen())
        port_.Close();
}

void SerialLink::SetBaudRate(int baudRate)
{
    baudRate_ = baudRate;
    if (!open_)
        return;
    DiscardQueued();
    MarkGap();
    if (!waitingForDevice_)
        port_.SetBaudRate(baudRate);
}

void SerialLink::MarkGap()
{
    if (gaps_.empty() || gaps_.back() != appended_)
        gaps_.push_back(appended_);
}

void SerialLink::DiscardQueued()
{
    queue_.Clear();
    taken_ = appended_;
    gaps_.clear();
    overflowing_ = false;
}

void SerialLink::Poll()
{
    ReadPort();
    // What ReadPort left (it reads nothing while the device is away); not a
    // second turn when its turn ran out of time.
    if (!deliverTimer_.isActive())
        DeliverQueued();
}

void SerialLink::ReadPort()
{
    if (!open_)
        return;
    if (waitingForDevice_) {
        if (++pollsSinceRetry_ < kPollsPerRetry)
            return;
        pollsSinceRetry_ = 0;
        if (port_.Open(device_, baudRate_)) {
            waitingForDevice_ = false;
            SetPollInterval();
        }
        return;
    }
    bool readAny = false;
    for (;;) {
        const QByteArray bytes = port_.Read(kReadPiece);
        if (bytes.isEmpty())
            break;
        readAny = true;
        const qsizetype taken = queue_.Append(bytes.constData(), bytes.size());
        appended_ += taken;
        if (taken < bytes.size()) {
            MarkGap();
            Overflowed(bytes.size() - taken);
        }
    }
    if (!readAny && port_.DeviceLost()) {
        // Everything that arrived before the loss is in the queue; what comes
        // after the reopen does not continue it.
        MarkGap();
        port_.Close();
        waitingForDevice_ = true;
        pollsSinceRetry_ = 0;
        SetPollInterval();
    }
    // Delivered at once, in this turn of the event loop: a turn of its own
    // for each arrival would cost another wakeup. Not while a delivery is
    // under way (a box open inside it): that one goes on with these bytes.
    if ((!queue_.IsEmpty() || !gaps_.empty()) && !delivering_)
        DeliverQueued();
}

void SerialLink::DeliverQueued()
{
    if (!open_ || delivering_)
        return;
    const ScopedFlag delivering(delivering_);
    const qint64 start = nowNs_();
    // A copy: the queue may grow (and move) while the receiver holds a box open.
    std::array<char, kMaxDelivery> piece;
    while (open_) {
        if (!gaps_.empty() && gaps_.front() <= taken_) {
            gaps_.pop_front();
            if (onGap_)
                onGap_();
            continue;
        }
        if (queue_.IsEmpty())
            break;
        // A delivery never spans a gap.
        qint64 most = qint64(piece.size());
        if (!gaps_.empty())
            most = std::min(most, gaps_.front() - taken_);
        const qsizetype n = queue_.Take(piece.data(), qsizetype(most));
        taken_ += n;
        deliver_(QByteArrayView(piece.data(), n));
        if (nowNs_() - start >= kDrainBudgetNs)
            break;
    }
    if (queue_.IsEmpty())
        overflowing_ = false;
    else if (open_)
        deliverTimer_.start();  // the rest after the events that wait
}

void SerialLink::Overflowed(qint64 droppedBytes)
{
    dropped_ += droppedBytes;
    if (overflowing_)
        return;
    overflowing_ = true;
    ++overflows_;
    noticePending_ = true;
    // Shown from a timer of its own: the read timer must never wait on a box.
    if (!noticeOpen_)
        noticeTimer_.start();
}

void SerialLink::ShowOverflowNotices()
{
    if (noticeOpen_)
        return;
    const ScopedFlag open(noticeOpen_);
    // An overflow that begins while the box is open gets a box of its own.
    while (noticePending_) {
        noticePending_ = false;
        prompts_.Error(OverflowText());
    }
}

QString SerialLink::OverflowText() const
{
    const qsizetype limit = queue_.Limit();
    const QString size = limit >= 1024 * 1024 && limit % (1024 * 1024) == 0
        ? QStringLiteral("%1 МБ").arg(limit / (1024 * 1024))
        : QStringLiteral("%1 байт").arg(limit);
    return QStringLiteral(
               "Переполнен буфер приёма (%1): данные от прибора поступают быстрее, чем "
               "обрабатываются, или обработка приостановлена открытым сообщением. "
               "Часть принятых данных потеряна.")
        .arg(size);
}

}  // namespace rm9::link
