// The serial port object of the communication library: a device opened raw
// and exclusive through termios, with an event thread that gathers received
// bytes into a read ring and carries out queued writes. Port numbers map to
// devices as the settings' port probe maps them.
#pragma once
#include "platform/Win.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Replaces the line's rate, as the time-on-the-line of written bytes is
// reckoned, by bytesPerSecond; 0 restores the rate of the line settings.
// Tests of fast pseudo-terminal readers use it to keep large jobs short.
void SetSerialLineRateForTesting(std::uint32_t bytesPerSecond);

// Status bits, set by the event thread and taken by TakeStatus.
constexpr std::uint32_t SERIAL_STATUS_CTS = 0x01;
constexpr std::uint32_t SERIAL_STATUS_EVENTCHAR = 0x02;
constexpr std::uint32_t SERIAL_STATUS_BREAK = 0x04;
constexpr std::uint32_t SERIAL_STATUS_LINEERROR = 0x08;
constexpr std::uint32_t SERIAL_STATUS_RING = 0x10;
constexpr std::uint32_t SERIAL_STATUS_TXEMPTY = 0x20;
constexpr std::uint32_t SERIAL_STATUS_WRITTEN = 0x40;  // a queued write has been carried out whole
                                                       // and has left the device (drained)

// Comm event types of the event mask.
constexpr std::uint32_t EV_RXCHAR = 0x0001;
constexpr std::uint32_t EV_RXFLAG = 0x0002;
constexpr std::uint32_t EV_TXEMPTY = 0x0004;
constexpr std::uint32_t EV_CTS = 0x0008;
constexpr std::uint32_t EV_DSR = 0x0010;
constexpr std::uint32_t EV_RLSD = 0x0020;
constexpr std::uint32_t EV_BREAK = 0x0040;
constexpr std::uint32_t EV_ERR = 0x0080;
constexpr std::uint32_t EV_RING = 0x0100;

class CSerialPort {
public:
    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens port n with the given line settings. False only when the device
    // is missing or cannot be opened; a line setting the device refuses is
    // reported (ReportError) and the port is used as it is.
    bool OpenPort(plat::HWND owner, int port, int baud, char parity, int dataBits, int stopBits,
                  std::uint32_t eventMask, std::uint8_t bufferMode, std::uint32_t writeSize,
                  std::uint32_t readSize);
    bool StartEventThread();

    // Copies the block (at most the write buffer's size) XORed with
    // SCRAMBLEBYTE into the write buffer and asks the event thread to write it.
    bool QueueWrite(const std::uint8_t* block, std::uint32_t n);

    std::uint32_t TakeStatus();

    // The port has failed since it was opened: a write error, a hang-up, a
    // read error or end of file, or its device node gone. It stays failed
    // until the next open; the serial transport reports it as it ends.
    bool Failed() const { return m_failed.load(); }
    // Bytes of the last queued block that have left the device so far: those
    // it took, less those still in its output queue.
    std::uint32_t Written();

    // Takes max bytes when 0 < max <= the bytes held, else all of them.
    std::uint32_t ReadBuffered(std::uint8_t* buffer, std::uint32_t max);

    bool ClosePort();

    // Posts WM_COMM_PORT_ERROR to the registered main window, once per
    // registration.
    static void ReportError();

private:
    void EventThreadProc();
    void StopEventThread();
    void Wake();
    bool ReadAvailable();
    void WriteQueued();
    // Waits until the device's output queue is empty and the line has had
    // the time its bytes take; false on a shutdown or a failed port.
    bool Drain();
    // The device's output queue, 0 when it cannot tell.
    std::uint32_t OutputQueued() const;
    void CloseDevice();
    bool WaitFor(short events, int ms);
    void Fail();
    // Fails the port when its device node has gone; looks at most every
    // kNodeCheckMs, so an idle or a stalled line still notices within a second.
    void CheckDeviceNode();

    plat::HWND m_owner = 0;
    int m_port = 0;
    int m_fd = -1;
    int m_wakeFd = -1;  // eventfd: shutdown and write requests
    std::thread m_eventThread;
    std::atomic<bool> m_alive{false};
    std::atomic<bool> m_shutdown{false};
    std::atomic<bool> m_writeRequest{false};
    bool m_closed = true;
    std::atomic<bool> m_failed{false};
    std::string m_path;  // the device, as opened
    std::chrono::steady_clock::time_point m_nodeChecked;
    std::chrono::nanoseconds m_byteTime{0};          // one byte on the line, start and stop bits included
    std::chrono::steady_clock::time_point m_lineFreeAt; // event thread: when the line can have carried
                                                        // every byte the device took

    std::mutex m_lock;  // port handle, write buffer, read ring, status word
    std::vector<std::uint8_t> m_writeBuffer;
    std::uint32_t m_writeLength = 0;
    std::uint32_t m_written = 0;
    std::vector<std::uint8_t> m_readRing;
    std::uint32_t m_readPos = 0;
    std::uint32_t m_writePos = 0;
    std::uint32_t m_count = 0;
    std::uint32_t m_eventMask = 0;
    std::uint8_t m_bufferMode = 0;
    std::uint32_t m_status = 0;
};
