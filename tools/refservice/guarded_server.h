#pragma once

#include <chrono>
#include <httplib.h>
#include <map>
#include <mutex>
#include <string>

// The HTTP server with the limits a server on a shared machine needs, which the
// library leaves open: each worker serves one connection at a time, so a client
// that sends its request slowly, or opens many connections, could hold every
// worker and stop the service from answering anyone else.
//  - A request must arrive within a deadline: its headers within one, then its
//    body within another (time-outs per read alone let one byte every few
//    seconds keep a connection forever).
//  - One client address holds at most `perClient` connections at once; more are
//    closed on arrival. It is set below the number of workers.
//  - A request's bytes as sent (headers and body, chunked or not) are capped, so
//    a body without a length cannot grow without bound.
class GuardedServer : public httplib::Server {
public:
    struct Limits {
        int workers = 24;
        int perClient = 12;
        std::chrono::milliseconds readDeadline{10'000};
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
    bool _admit(const std::string& client);
    void _leave(const std::string& client);

    Limits _limits;
    std::mutex _mutex;
    std::map<std::string, int> _open; // connections per client address
};
