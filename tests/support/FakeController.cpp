/*
 * Runs a scripted TCP server on its own thread for the network link tests. Start parses the
 * address and Listen binds it, reading back the port the kernel picked for port 0. Run then
 * accepts connections one at a time, and Serve reads one framed packet from each, records it with
 * its connection number, takes the next script step and replies as that step says. The script, the
 * recorded packets and the counters are shared with the test thread under m_mutex, and m_changed
 * wakes the Wait methods. Every loop watches m_stop in short slices, so the destructor's join
 * returns promptly.
 */
#include "FakeController.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace plat {

namespace {
// Every wait polls or sleeps in slices of this length, so a set m_stop is noticed within about one
// slice.
constexpr int kSliceMs = 10;
// Header length; bytes 29 and 30 carry the payload length, high byte first.
constexpr std::size_t kHeader = 50;
} // namespace

Bytes MakeNetPacket(std::uint8_t type, const Bytes& payload)
{
    // Example: a 300-byte payload gives a 350-byte packet with byte 29 = 1 and byte 30 = 44.
    Bytes packet(kHeader + payload.size(), 0);
    packet[1] = type;
    packet[12] = 1;
    packet[29] = static_cast<std::uint8_t>(payload.size() >> 8);
    packet[30] = static_cast<std::uint8_t>(payload.size());
    std::copy(payload.begin(), payload.end(), packet.begin() + kHeader);
    return packet;
}

FakeController::Step FakeController::Answering(Bytes payload, std::uint16_t type, int delayMs)
{
    Step step;
    step.payload = std::move(payload);
    step.type = type;
    step.delayMs = delayMs;
    return step;
}

FakeController::Step FakeController::Silence()
{
    Step step;
    step.reply = Reply::Silent;
    return step;
}

FakeController::Step FakeController::CutOff(Bytes payload)
{
    Step step = Answering(std::move(payload));
    step.reply = Reply::CloseMidAnswer;
    // Half of header plus payload, so a short payload is cut inside the header: a 10-byte payload
    // gives 30 bytes.
    step.cutAt = (50 + step.payload.size()) / 2;
    return step;
}

FakeController::Step FakeController::CutAfter(Bytes payload, std::size_t bytes)
{
    Step step = Answering(std::move(payload));
    step.reply = Reply::CloseMidAnswer;
    step.cutAt = bytes;
    return step;
}

FakeController::Step FakeController::GarbageHeldOpen(Bytes bytes)
{
    Step step = Garbage(std::move(bytes));
    step.holdOpen = true;
    return step;
}

FakeController::Step FakeController::CloseOnAccept()
{
    Step step;
    step.reply = Reply::CloseOnAccept;
    return step;
}

FakeController::Step FakeController::Trickle(Bytes payload, int msPerByte)
{
    Step step = Answering(std::move(payload));
    step.reply = Reply::Trickle;
    step.delayMs = msPerByte;
    return step;
}

FakeController::Step FakeController::Garbage(Bytes bytes)
{
    Step step = Answering(std::move(bytes));
    step.reply = Reply::Garbage;
    return step;
}

FakeController::Step FakeController::ForeignExchange(Bytes payload)
{
    Step step = Answering(std::move(payload));
    step.echoExchange = false;
    return step;
}

FakeController::Step FakeController::ResetConnection()
{
    Step step;
    step.reply = Reply::Reset;
    return step;
}

FakeController::Step FakeController::LastAnswer(Bytes payload)
{
    Step step = Answering(std::move(payload));
    step.stopListening = true;
    return step;
}

FakeController::~FakeController()
{
    // The flag is set before the join so Run's loops end within a slice; the listener is closed
    // only after the join, once no thread can still use it.
    m_stop.store(true);
    if (m_thread.joinable())
        m_thread.join();
    if (m_listen.load() >= 0)
        ::close(m_listen.load());
}

bool FakeController::Listen()
{
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = m_address;
    at.sin_port = htons(m_port);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    socklen_t len = sizeof at;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(fd, 8) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        ::close(fd);
        return false;
    }
    // With port 0 the kernel chose the port; storing it keeps Port() right and lets Relisten reuse
    // it.
    m_port = ntohs(at.sin_port);
    m_listen.store(fd);
    return true;
}

bool FakeController::Start(const char* address, std::uint16_t port)
{
    in_addr a{};
    if (address == nullptr || ::inet_pton(AF_INET, address, &a) != 1)
        return false;
    m_address = a.s_addr;
    m_port = port;
    if (!Listen())
        return false;
    m_thread = std::thread(&FakeController::Run, this);
    return true;
}

bool FakeController::Relisten()
{
    // Waits up to about 2 s for Serve to close the listener on a stopListening step; gives up if
    // that never happens.
    for (int waited = 0; m_listen.load() >= 0; waited += kSliceMs) {
        if (waited > 2000)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    }
    return Listen();
}

bool FakeController::PacketWithin(int fd, int ms)
{
    // Example: ms = 25 gives three 10 ms polls. Returns true as soon as data waits, and false on
    // timeout or stop.
    for (int waited = 0; waited < ms && !m_stop.load(); waited += kSliceMs) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kSliceMs) > 0)
            return true;
    }
    return false;
}

void FakeController::Script(std::vector<Step> steps)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_steps = std::move(steps);
    m_nextStep = 0;
}

std::vector<Bytes> FakeController::Packets() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packets;
}

std::vector<Bytes> FakeController::Unscrambled(std::uint8_t key) const
{
    // Only the bytes after the 50-byte header are XORed; the header stays as it came.
    std::vector<Bytes> plain = Packets();
    for (Bytes& p : plain)
        for (std::size_t i = kHeader; i < p.size(); ++i)
            p[i] ^= key;
    return plain;
}

std::vector<int> FakeController::PacketConnections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_packetConnections;
}

int FakeController::Connections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

bool FakeController::WaitForPackets(std::size_t n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // With a predicate, wait_for returns the predicate's value at the deadline, so false means
    // fewer than n arrived in time.
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_packets.size() >= n; });
}

bool FakeController::WaitForConnections(int n, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_connections >= n; });
}

bool FakeController::Pause(int ms)
{
    for (int slept = 0; slept < ms && !m_stop.load(); slept += kSliceMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(kSliceMs));
    // False when stopping, so callers drop the rest of their reply.
    return !m_stop.load();
}

// False when the peer went away or the controller is stopping.
bool FakeController::ReadExactly(int fd, std::uint8_t* data, std::size_t n)
{
    std::size_t got = 0;
    while (got < n) {
        if (m_stop.load())
            return false;
        pollfd p{fd, POLLIN, 0};
        // A poll timeout loops back to check m_stop; MSG_DONTWAIT keeps recv from blocking past a
        // stop.
        if (::poll(&p, 1, kSliceMs) <= 0)
            continue;
        const ssize_t r = ::recv(fd, data + got, n - got, MSG_DONTWAIT);
        // Zero means the peer closed; EAGAIN and EINTR are only retried.
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR))
            return false;
        if (r > 0)
            got += static_cast<std::size_t>(r);
    }
    return true;
}

bool FakeController::SendAll(int fd, const std::uint8_t* data, std::size_t n)
{
    std::size_t sent = 0;
    while (sent < n && !m_stop.load()) {
        // MSG_NOSIGNAL turns writing to a closed peer into an error instead of a SIGPIPE that
        // would end the test process.
        const ssize_t w = ::send(fd, data + sent, n - sent, MSG_NOSIGNAL);
        if (w <= 0)
            return false;
        sent += static_cast<std::size_t>(w);
    }
    return sent == n;
}

void FakeController::DrainUntilClosed(int fd)
{
    std::uint8_t sink[256];
    while (!m_stop.load()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kSliceMs) <= 0)
            continue;
        const ssize_t r = ::recv(fd, sink, sizeof sink, MSG_DONTWAIT);
        if (r == 0 || (r < 0 && errno != EAGAIN && errno != EINTR))
            return;
    }
}

void FakeController::Serve(int fd, int connection)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // This step stands for a connection, not a packet, so it is used up here without reading;
        // Run closes the socket on return.
        if (m_nextStep < m_steps.size() && m_steps[m_nextStep].reply == Reply::CloseOnAccept) {
            ++m_nextStep;
            return;
        }
    }
    const int idleMs = m_idleCloseMs.load();
    // With an idle limit set, a connection that sends nothing in time is dropped without using a
    // step.
    if (idleMs > 0 && !PacketWithin(fd, idleMs))
        return;
    Bytes packet(kHeader);
    if (!ReadExactly(fd, packet.data(), kHeader))
        return;
    // Big-endian length from bytes 29 and 30, at most 65535.
    const std::size_t length = std::size_t{packet[29]} << 8 | packet[30];
    packet.resize(kHeader + length);
    if (!ReadExactly(fd, packet.data() + kHeader, length))
        return;

    Step step;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_packets.push_back(packet);
        m_packetConnections.push_back(connection);
        // With the script used up, the default Step answers with type 1 and an empty payload.
        if (m_nextStep < m_steps.size())
            step = m_steps[m_nextStep++];
    }
    // Waiters are woken after the lock is released, so they can take it at once.
    m_changed.notify_all();

    // The listener is closed before replying, so the client's next connection is refused; Run then
    // idles until Relisten.
    if (step.stopListening) {
        ::close(m_listen.load());
        m_listen.store(-1);
    }
    // For Trickle, delayMs is the gap before each byte, not a wait before the whole answer.
    if (step.reply != Reply::Trickle && !Pause(step.delayMs))
        return;
    Bytes answer(kHeader + step.payload.size(), 0);
    answer[0] = static_cast<std::uint8_t>(step.type >> 8);
    answer[1] = static_cast<std::uint8_t>(step.type);
    // Bytes 8..11 are echoed, or XORed with 0x5A so that every one of them differs from the
    // packet's.
    for (int i = 8; i < 12; ++i)
        answer[i] = step.echoExchange ? packet[i] : static_cast<std::uint8_t>(packet[i] ^ 0x5A);
    answer[29] = static_cast<std::uint8_t>(step.payload.size() >> 8);
    answer[30] = static_cast<std::uint8_t>(step.payload.size());
    std::copy(step.payload.begin(), step.payload.end(), answer.begin() + kHeader);

    switch (step.reply) {
    case Reply::Answer:
        SendAll(fd, answer.data(), answer.size());
        break;
    case Reply::CloseMidAnswer:
        SendAll(fd, answer.data(), std::min(step.cutAt, answer.size()));
        break;
    // The payload goes out as it is, with no header built around it.
    case Reply::Garbage:
        SendAll(fd, step.payload.data(), step.payload.size());
        break;
    case Reply::Trickle:
        // Until the client goes away.
        for (std::size_t i = 0; i < answer.size() && Pause(step.delayMs); ++i) {
            if (!SendAll(fd, answer.data() + i, 1))
                break;
            m_trickled.fetch_add(1);
        }
        break;
    case Reply::Silent:
        DrainUntilClosed(fd);
        break;
    case Reply::Reset: {
        // A zero linger timeout makes the close in Run send a reset instead of an orderly
        // shutdown.
        const linger hard{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
        break;
    }
    case Reply::CloseOnAccept:
        break;
    }
    // Keeps the connection open after the reply until the client goes away.
    if (step.holdOpen)
        DrainUntilClosed(fd);
}

void FakeController::Run()
{
    // Only one connection is served at a time; the next is accepted only after Serve returns.
    while (!m_stop.load()) {
        const int listener = m_listen.load();
        // The listener is -1 after a stopListening step until Relisten opens it again.
        if (listener < 0) {
            Pause(kSliceMs);
            continue;
        }
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, kSliceMs) <= 0)
            continue;
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        int connection = 0;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            // Connections are numbered from 0 in the order they are accepted.
            connection = m_connections++;
        }
        m_changed.notify_all();
        Serve(fd, connection);
        ::close(fd);
    }
}

} // namespace plat
