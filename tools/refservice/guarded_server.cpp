/*
 * Serves each connection on a pool thread through a stream that enforces the time and size limits
 * on reads. CountingPool keeps _waiting, the number of connections queued for a worker, and the
 * reading and keep-alive loops look at it every 100 ms to decide whether to give way.
 * process_and_close_socket() ties this together: it sets up the stream, publishes it in
 * thread-local variables so that the static handler calls can reach it, runs requests in turn and
 * closes the socket.
 */
#include "guarded_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <poll.h>
#include <string_view>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
constexpr int waitMs = 5000; // the longest single wait to read or write
// How often a waiting read looks whether others need its worker.
constexpr int sliceMs = 100;

// Never negative, because poll() takes a negative time-out as a wait without end.
int untilMs(Clock::time_point deadline)
{
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// A hang-up or socket error also counts as ready; the read or write that follows then reports it.
bool waitFor(socket_t sock, short events, int ms)
{
    pollfd entry{sock, events, 0};
    for (;;) {
        const int ready = ::poll(&entry, 1, ms);
        if (ready < 0 && errno == EINTR) continue;
        return ready > 0;
    }
}

std::string numeric(const sockaddr_storage& address, socklen_t length, int* port)
{
    char host[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof host, service,
                    sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) != 0)
        return {};
    if (port) *port = std::atoi(service);
    return host;
}

std::string peerAddress(socket_t sock, int* port = nullptr)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length) != 0) return {};
    return numeric(address, length, port);
}

// One connection's bytes, read through a small buffer (the library reads a
// request's headers a byte at a time) against the deadline of the part of the
// request being read and a cap on the request's size.
// While others wait for a worker (`waiting` above zero), a request that has been
// arriving for longer than `patience` is given up.
class GuardedStream : public httplib::Stream {
public:
    GuardedStream(socket_t sock, const std::atomic<int>& waiting,
                  std::chrono::milliseconds patience)
        : _sock(sock), _waiting(waiting), _patience(patience)
    {
    }

    void startRequest(std::chrono::milliseconds deadline, size_t maxBytes)
    {
        _started = Clock::now();
        _deadline = _started + deadline;
        _budget = maxBytes;
    }
    // Moves only the deadline. _started stays, so patience covers the request from its first
    // moment, headers and body together.
    void restartClock(std::chrono::milliseconds deadline) { _deadline = Clock::now() + deadline; }

    // Bytes already taken from the socket are invisible to poll(), so they have to be checked for
    // before any wait.
    bool buffered() const { return _used < _filled; }

    bool is_readable() const override
    {
        if (buffered()) return true;
        // The nearer limit wins: 7 s into a 10 s deadline the wait is at most 3 s, not 5 s.
        const Clock::time_point until =
            std::min(_deadline, Clock::now() + std::chrono::milliseconds(waitMs));
        for (;;) {
            const int left = untilMs(until);
            if (left <= 0) return false;
            // Waiting in slices lets the loop notice a queue that forms while this client is
            // silent.
            if (waitFor(_sock, POLLIN, std::min(left, sliceMs))) return true;
            if (_waiting.load() > 0 && Clock::now() - _started > _patience) return false;
        }
    }
    bool is_writable() const override { return waitFor(_sock, POLLOUT, waitMs); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (_used == _filled) {
            // A spent budget fails the read just as a time-out does, which ends the request.
            if (_budget == 0 || !is_readable()) return -1;
            ssize_t got = 0;
            do {
                // Asking for no more than the budget keeps the subtraction below from wrapping
                // round: with 1000 bytes left, at most 1000 are taken.
                got = ::recv(_sock, _buffer, std::min(sizeof _buffer, _budget), 0);
            } while (got < 0 && errno == EINTR);
            if (got <= 0) return got;
            _budget -= size_t(got);
            _used = 0;
            _filled = size_t(got);
        }
        // May return less than was asked for; the caller reads again for the rest.
        const size_t count = std::min(size, _filled - _used);
        std::memcpy(ptr, _buffer + _used, count);
        _used += count;
        return ssize_t(count);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable()) return -1;
        ssize_t sent = 0;
        do {
            // Without MSG_NOSIGNAL, writing to a connection the client has closed would raise
            // SIGPIPE, which by default ends the process. The count sent may be less than size.
            sent = ::send(_sock, ptr, size, MSG_NOSIGNAL);
        } while (sent < 0 && errno == EINTR);
        return sent;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = peerAddress(_sock, &port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage address{};
        socklen_t length = sizeof address;
        if (::getsockname(_sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            ip = numeric(address, length, &port);
    }
    socket_t socket() const override { return _sock; }

private:
    socket_t _sock;
    const std::atomic<int>& _waiting;
    std::chrono::milliseconds _patience;
    Clock::time_point _started = Clock::now();
    Clock::time_point _deadline = Clock::now();
    size_t _budget = 0;
    char _buffer[4096];
    size_t _used = 0;
    size_t _filled = 0;
};

// The connection served on this thread, for the handlers' calls above.
thread_local GuardedStream* currentStream = nullptr;
// Cleared before each request and looked at after it, so one request's wish to close does not
// carry over to another.
thread_local bool closeRequested = false;
// A copy of the read deadline, since the static headersRead() has no server object to take it
// from.
thread_local std::chrono::milliseconds currentDeadline{0};

// The library's pool of workers, counting the connections that wait for one.
class CountingPool : public httplib::TaskQueue {
public:
    CountingPool(size_t workers, std::atomic<int>& waiting) : _pool(workers), _waiting(waiting) {}
    void enqueue(std::function<void()> job) override
    {
        // Counted before the job is queued; a quick worker could otherwise take the count below
        // zero.
        ++_waiting;
        _pool.enqueue([this, job = std::move(job)] {
            // Taken off before the job runs, so a connection being served does not count as
            // waiting and make its own worker give up.
            --_waiting;
            job();
        });
    }
    void shutdown() override { _pool.shutdown(); }

private:
    httplib::ThreadPool _pool;
    std::atomic<int>& _waiting;
};

} // namespace

GuardedServer::GuardedServer(const Limits& limits) : _limits(limits)
{
    const size_t workers = size_t(limits.workers);
    new_task_queue = [this, workers] { return new CountingPool(workers, _waiting); };
}

void GuardedServer::closeAfterReply()
{
    closeRequested = true;
}

void GuardedServer::headersRead()
{
    // Outside a connection's thread there is no stream, and the call does nothing.
    if (currentStream) currentStream->restartClock(currentDeadline);
}

bool GuardedServer::_awaitNextRequest(socket_t sock, int ms) const
{
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const int left = untilMs(until);
        // A queue ends the wait even if the idle time is not used up.
        if (left <= 0 || _waiting.load() > 0) return false;
        if (waitFor(sock, POLLIN, std::min(left, sliceMs))) return true;
    }
}

bool GuardedServer::_headersArrived(socket_t sock)
{
    char peek[8192];
    ssize_t got = 0;
    do {
        // Peeking leaves the bytes for the stream to read, and MSG_DONTWAIT makes this a glance,
        // not a wait. Headers that do not end within the peeked 8192 bytes count as not arrived.
        got = ::recv(sock, peek, sizeof peek, MSG_PEEK | MSG_DONTWAIT);
    } while (got < 0 && errno == EINTR);
    return got > 0 &&
           std::string_view(peek, size_t(got)).find("\r\n\r\n") != std::string_view::npos;
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    // With 24 workers this starts once 24 connections are waiting.
    if (_waiting.load() >= _limits.workers && !_headersArrived(sock)) {
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return false;
    }
    bool served = false;
    GuardedStream stream(sock, _waiting, _limits.patience);
    currentStream = &stream;
    currentDeadline = _limits.readDeadline;
    // The listening socket becomes invalid when the server stops, which ends kept connections
    // between requests.
    for (size_t count = 0; count < keep_alive_max_count_ && svr_sock_ != INVALID_SOCKET; ++count) {
        // A kept connection waits a while for its next request, then closes.
        if (count > 0 && !stream.buffered() &&
            !_awaitNextRequest(sock, int(keep_alive_timeout_sec_ * 1000)))
            break;
        stream.startRequest(_limits.readDeadline, _limits.maxRequestBytes);
        closeRequested = false;
        bool closed = false;
        // The second argument asks for a close on the last request allowed: with a maximum of 5,
        // when count is 4.
        served = process_request(stream, count + 1 == keep_alive_max_count_, closed, nullptr);
        if (!served || closed || closeRequested) break;
    }
    // The thread goes on to other connections, so the pointer must not outlive the stream on this
    // stack.
    currentStream = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return served;
}
