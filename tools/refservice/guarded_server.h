#pragma once

#include <atomic>
#include <chrono>
#include <httplib.h>
#include <string>

// The HTTP server with the limits a server on a shared machine needs, which the
// library leaves open: each worker serves one connection at a time, so a client
// that sends its request slowly, or opens many connections, could hold every
// worker and stop the service from answering anyone else.
//  - A request must arrive within a deadline: its headers within one, then its
//    body within another (time-outs per read alone let one byte every few
//    seconds keep a connection forever).
//  - While connections wait for a worker, a worker gives up a request that has
//    been arriving for longer than a prompt client needs (`patience`), and a kept
//    connection that is only waiting for its next request. Slow clients then
//    take turns with everyone else instead of holding the workers. Nothing is
//    decided by the client's address: every client of this service is on this
//    machine, at 127.0.0.1, and a limit per address would let a few slow ones
//    shut out all the others.
//  - While more connections wait than there are workers, a connection whose
//    request headers have not all arrived by the time a worker takes it up is
//    closed at once: the slowest go first, and a thousand slow connections cannot
//    form a queue that a prompt client waits behind for a second each.
//  - A request's bytes as sent (headers and body, chunked or not) are capped, so
//    a body without a length cannot grow without bound.
class GuardedServer : public httplib::Server {
public:
    struct Limits {
        int workers = 24;
        std::chrono::milliseconds readDeadline{10'000};
        std::chrono::milliseconds patience{1'000};
        size_t maxRequestBytes = 32 * 1024 * 1024;
    };

    explicit GuardedServer(const Limits& limits);

    // For handlers: the connection of the request being handled on this thread is
    // closed after its reply (its body was left unread).
    static void closeAfterReply();
    // For handlers: the request's headers are in; its body gets a deadline of its own.
    static void headersRead();

private:
    bool process_and_close_socket(socket_t sock) override;
    // Waits up to `ms` for the next request of a kept connection; gives up early
    // when others wait for a worker.
    bool _awaitNextRequest(socket_t sock, int ms) const;
    // Whether the connection's request headers are all there, unread.
    static bool _headersArrived(socket_t sock);

    Limits _limits;
    // Connections accepted and not yet taken by a worker.
    std::atomic<int> _waiting = 0;
};
