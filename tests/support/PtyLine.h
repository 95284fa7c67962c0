// The far side of a serial line for the link tests: a pseudo-terminal whose
// device the program reaches through a name of the test's choosing (a link,
// as a udev name is), read by a thread standing in for the controller. The
// far side can close after a number of bytes, and the adapter can be pulled:
// line closed, name gone.
#pragma once
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace plat {

class PtyLine {
public:
    // Opens the line and points name at it; nothing reads it yet.
    explicit PtyLine(std::string name) : m_name(std::move(name))
    {
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (master < 0)
            return;
        m_master.store(master);
        std::error_code ec;
        std::filesystem::remove(m_name, ec);
        if (::grantpt(master) != 0 || ::unlockpt(master) != 0 || ::ptsname(master) == nullptr)
            return;
        m_device = ::ptsname(master);
        std::filesystem::create_symlink(m_device, m_name, ec);
        m_ok = !ec;
    }
    ~PtyLine() { Pull(); }
    PtyLine(const PtyLine&) = delete;
    PtyLine& operator=(const PtyLine&) = delete;

    bool Ok() const { return m_ok; }

    // Reads until limit bytes have come, then closes the line; with
    // closeAtFirstByte it closes as soon as a byte waits, reading none.
    void Read(std::size_t limit = SIZE_MAX, bool closeAtFirstByte = false)
    {
        ReadPaced(0, 0, limit, closeAtFirstByte);
    }
    // Reads as a device on a line of bytesPerSecond would: from the first
    // byte that comes, the line's rate, and `ahead` bytes more (0 bytes a
    // second: as fast as it can).
    void ReadPaced(std::size_t bytesPerSecond, std::size_t ahead, std::size_t limit = SIZE_MAX,
                   bool closeAtFirstByte = false)
    {
        m_reading = true;
        m_bytesPerSecond = bytesPerSecond;
        m_ahead = ahead;
        m_reader = std::thread([this, limit, closeAtFirstByte, bytesPerSecond, ahead] {
            std::uint8_t buf[4096];
            while (m_reading.load()) {
                std::size_t room = sizeof buf;
                if (bytesPerSecond != 0 && Started()) {
                    const std::size_t allowed = Allowed();
                    room = std::min(room, allowed - std::min(allowed, Received().size()));
                    if (room == 0) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(2));
                        continue;
                    }
                }
                pollfd p{m_master.load(), POLLIN, 0};
                // Until the device is opened the master reads as hung up.
                if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                if (bytesPerSecond != 0 && !Started()) {
                    std::lock_guard<std::mutex> lock(m_mutex);
                    m_start = std::chrono::steady_clock::now();
                    room = std::min(room, std::max<std::size_t>(ahead, 1));
                }
                const std::size_t got = Received().size();
                if (!closeAtFirstByte && got < limit) {
                    // Read and kept in one step, so Carried never counts a
                    // byte twice.
                    std::lock_guard<std::mutex> lock(m_mutex);
                    const ssize_t r = ::read(p.fd, buf, std::min(room, limit - got));
                    if (r > 0)
                        m_received.insert(m_received.end(), buf, buf + r);
                }
                if (closeAtFirstByte || Received().size() >= limit) {
                    Close();
                    return;
                }
            }
        });
    }
    // The far side stops reading and holds the line open. The test closes
    // the line itself only once the reader has stopped.
    void StopReading()
    {
        m_reading = false;
        if (m_reader.joinable())
            m_reader.join();
    }
    void Close()
    {
        const int fd = m_master.exchange(-1);
        if (fd >= 0)
            ::close(fd);
    }
    bool Closed() const { return m_master.load() < 0; }
    // The name goes, as a pulled adapter's does; Plug puts it back.
    void Unplug() const
    {
        std::error_code ec;
        std::filesystem::remove(m_name, ec);
    }
    void Plug() const
    {
        std::error_code ec;
        std::filesystem::create_symlink(m_device, m_name, ec);
    }
    void Pull()
    {
        StopReading();
        Close();
        Unplug();
    }
    std::vector<std::uint8_t> Received() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_received;
    }
    // The bytes the line has carried to the far side: those it read and,
    // of those already waiting for it, as many as a paced reading lets
    // through by now. A busy machine may keep the reading thread from
    // coming round to them for a while; the line has carried them all the
    // same.
    std::size_t Carried() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        int waiting = 0;
        const int fd = m_master.load();
        if (fd < 0 || ::ioctl(fd, FIONREAD, &waiting) != 0 || waiting < 0)
            waiting = 0;
        const std::size_t have = m_received.size() + static_cast<std::size_t>(waiting);
        if (m_bytesPerSecond == 0)
            return have;
        if (!m_start)
            return m_received.size();
        return std::max(m_received.size(), std::min(have, AllowedLocked()));
    }

private:
    bool Started() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_start.has_value();
    }
    // What a paced reading may have read by now: `ahead`, then the line's rate
    // from the first byte.
    std::size_t Allowed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return AllowedLocked();
    }
    std::size_t AllowedLocked() const
    {
        const auto us =
            std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - *m_start).count();
        return m_ahead + static_cast<std::size_t>(us) * m_bytesPerSecond / 1000000;
    }

    std::string m_name;
    std::string m_device;
    bool m_ok = false;
    std::atomic<int> m_master{-1};
    std::atomic<bool> m_reading{false};
    std::thread m_reader;
    std::size_t m_bytesPerSecond = 0; // set before the reading thread starts
    std::size_t m_ahead = 0;
    mutable std::mutex m_mutex;
    std::optional<std::chrono::steady_clock::time_point> m_start; // under m_mutex
    std::vector<std::uint8_t> m_received;
};

} // namespace plat
