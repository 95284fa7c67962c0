#include "SerialComm.h"

#include "CommState.h"
#include "Vantrel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

namespace {

constexpr std::uint32_t kBlockMax = 40960;
constexpr std::uint32_t kWriteBuffer = 122880;
constexpr std::uint32_t kReadRing = 10240;
constexpr int kPollMs = 50;

std::atomic<std::uint32_t> g_writeBoundMs{0};

enum class WriteEnd { Written, Failed, Stalled, Stopped };

// Waits until the event thread has carried the write out whole and the
// device has sent it on. The bound, in elapsed time (a loaded machine
// stretches sleeps), is twice the block's time on the line at 19200 baud
// (ten bits a byte) plus two seconds, so a stalled line ends the link
// instead of holding it for ever.
WriteEnd WaitForWrite(CSerialPort& port, std::uint32_t n)
{
    const std::uint32_t fixed = g_writeBoundMs.load();
    const auto bound = std::chrono::milliseconds(fixed != 0 ? fixed : 2000 + std::uint64_t{n} * 25 / 24);
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
        if (!SleepUnlessStopped(kPollMs))
            return WriteEnd::Stopped;
        if (port.TakeStatus() & SERIAL_STATUS_WRITTEN)
            return WriteEnd::Written;
        if (port.Failed())
            return WriteEnd::Failed;
        if (std::chrono::steady_clock::now() >= end)
            return WriteEnd::Stalled;
    }
}

void DeliverReceived(CSerialPort& port, std::vector<std::uint8_t>& incoming)
{
    const std::uint32_t n = port.ReadBuffered(incoming.data(), 0);
    if (n == 0)
        return;
    if (n >= Comm().answerRing.Free())
        ClearAnswerRing();
    PutAnswerBytes(incoming.data(), n);
    const plat::HWND window = Comm().sendRing.NotifyWindow();
    if (window != 0)
        PostToWindow(window, WM_COMM_ANSWER, 0, 0);
    else
        ClearAnswerRing();
}

} // namespace

void SetSerialWriteBoundForTesting(std::uint32_t ms)
{
    g_writeBoundMs.store(ms);
}

void SerialCommThread(std::uint32_t port)
{
    CommState& s = Comm();
    CSerialPort& serial = s.serialPort;
    plat::LPARAM failure = TRANS_ERROR_NO_CONNECTION;
    if (serial.OpenPort(0, static_cast<int>(port), 19200, 'N', 8, 1, 0x1FF, 1, kWriteBuffer,
                        kReadRing) &&
        serial.StartEventThread()) {
        ReportLinkUp();
        std::vector<std::uint8_t> block(kBlockMax);
        std::vector<std::uint8_t> incoming(kReadRing);
        failure = 0;
        while (!s.stop.load() && failure == 0) {
            std::uint32_t n = 0;
            std::uint64_t mark = 0;
            while (failure == 0 && !s.stop.load() &&
                   (n = GetSendBytes(block.data(), kBlockMax, &mark)) > 0) {
                serial.TakeStatus(); // bits of earlier events say nothing about this write
                serial.QueueWrite(block.data(), n);
                const WriteEnd end = WaitForWrite(serial, n);
                if (end == WriteEnd::Written) {
                    s.sendFinished.store(mark);
                    continue;
                }
                if (end == WriteEnd::Stopped)
                    break;
                // What left the device of the block counts as sent, and no
                // byte more: the block's first byte lies n bytes before its mark.
                const std::uint32_t written = std::min(serial.Written(), n);
                if (written > 0)
                    s.sendFinished.store(mark - n + written);
                failure = end == WriteEnd::Failed ? TRANS_ERROR_LINE_FAILED : TRANS_ERROR_LINE_STALLED;
            }
            if (failure != 0 || !SleepUnlessStopped(kPollMs))
                break;
            DeliverReceived(serial, incoming);
            // An idle port that vanished ends the link as a failed write does.
            if (serial.Failed())
                failure = TRANS_ERROR_LINE_FAILED;
            else
                SleepUnlessStopped(kPollMs);
        }
    }
    serial.ClosePort();
    // The port error goes after the link's end: the main window closes its
    // connections on it, and a transfer stopped by that close is told why
    // the link had ended.
    const bool lineFailed = (failure == TRANS_ERROR_LINE_FAILED || failure == TRANS_ERROR_LINE_STALLED) &&
                            !s.stop.load();
    EndTransport(failure);
    if (lineFailed)
        CSerialPort::ReportError();
}
