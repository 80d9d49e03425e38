/*
 * Downloads one address into memory under a single time limit, following redirects by hand. For
 * each hop get() checks the URL, has resolve() turn the host into one numeric address, ties a new
 * HTTP client to that address and sends a GET while a Watchdog thread keeps time. The body is
 * counted as it arrives, and the outcome is either the bytes or a sentence for the client.
 */
#include "remote_fetch.h"

#include <QUrl>
#include <arpa/inet.h>
#include <condition_variable>
#include <httplib.h>
#include <mutex>
#include <netdb.h>
#include <sys/socket.h>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
// Counts redirects, not requests: hops 0 to 5 allow six GETs, and a redirect in the sixth reply
// ends in an error.
constexpr int maxRedirects = 5;

bool isLoopback(const sockaddr* address)
{
    if (address->sa_family == AF_INET) {
        const auto* v4 = reinterpret_cast<const sockaddr_in*>(address);
        return (ntohl(v4->sin_addr.s_addr) >> 24) == 127;
    }
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr)) return true;
        // An IPv4 address can arrive wrapped in IPv6, as in ::ffff:127.0.0.1. Its four bytes then
        // sit at 12 to 15, so byte 12 is the one to compare.
        return IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr) && v6->sin6_addr.s6_addr[12] == 127;
    }
    return false;
}

std::string numeric(const sockaddr* address, socklen_t length)
{
    char text[NI_MAXHOST] = {};
    if (getnameinfo(address, length, text, sizeof text, nullptr, 0, NI_NUMERICHOST) != 0) return {};
    return text;
}

// Resolves `host` and returns the one address to connect to, or an error text.
// Every address the name resolves to must pass, so a name cannot mix a loopback
// address with one elsewhere.
std::string resolve(const std::string& host, bool allowRemote, QString* error)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        *error = QStringLiteral("The image address names a host that could not be found.");
        return {};
    }
    std::string chosen;
    for (addrinfo* a = found; a; a = a->ai_next) {
        if (!allowRemote && !isLoopback(a->ai_addr)) {
            // Drops an address accepted earlier in the list, since get() takes a non-empty result
            // as leave to connect.
            chosen.clear();
            *error = QStringLiteral("This service only fetches images from this machine.");
            break;
        }
        if (chosen.empty() || a->ai_family == AF_INET) chosen = numeric(a->ai_addr, a->ai_addrlen);
    }
    freeaddrinfo(found);
    if (chosen.empty() && error->isEmpty())
        *error = QStringLiteral("The image address names a host that could not be found.");
    return chosen;
}

// Stops a client's request when the deadline passes, unless the request ended
// first. The client's own time-outs count per read, so a server that trickles
// its reply a byte at a time would otherwise hold the fetch for as long as it likes.
class Watchdog {
public:
    Watchdog(httplib::Client& client, Clock::time_point deadline)
        : _thread([this, &client, deadline] {
              std::unique_lock lock(_mutex);
              if (!_ended.wait_until(lock, deadline, [this] { return _done; })) {
                  _fired = true;
                  client.stop();
              }
          })
    {
    }
    ~Watchdog() { end(); }

    // Ends the watch; true when the deadline stopped the request.
    bool end()
    {
        {
            // The lock is released before join(): the thread has to take it again to leave its
            // wait, so joining with it held would never return.
            std::lock_guard lock(_mutex);
            _done = true;
        }
        _ended.notify_one();
        if (_thread.joinable()) _thread.join();
        return _fired;
    }

private:
    std::mutex _mutex;
    std::condition_variable _ended;
    bool _done = false;
    bool _fired = false;
    // Declared last so that the mutex, the condition and the flags exist before the thread that
    // uses them starts.
    std::thread _thread;
};

} // namespace

RemoteFetch::RemoteFetch(bool allowRemote, std::chrono::milliseconds deadline, qint64 maxBytes)
    : _allowRemote(allowRemote), _deadline(deadline), _maxBytes(maxBytes)
{
}

RemoteFetch::Result RemoteFetch::get(const QString& address) const
{
    // Fixed once for the whole call, not per hop. With a limit of 10 s, hops that used 3 s leave
    // the next one 7 s.
    const auto deadline = Clock::now() + _deadline;
    const QString late = QStringLiteral("The image address did not answer within %1 seconds.")
                             .arg(double(_deadline.count()) / 1000.0);
    QUrl url(address, QUrl::StrictMode);
    for (int hop = 0; hop <= maxRedirects; ++hop) {
        const QString scheme = url.scheme().toLower();
        if (!url.isValid() ||
            (scheme != QLatin1String("http") && scheme != QLatin1String("https")) ||
            url.host().isEmpty())
            return {{}, QStringLiteral("The image address must be an http or https URL.")};

        QString error;
        const std::string host = url.host(QUrl::FullyEncoded).toStdString();
        const std::string ip = resolve(host, _allowRemote, &error);
        if (ip.empty()) return {{}, error};

        const int port = url.port(scheme == QLatin1String("https") ? 443 : 80);
        // A colon in the host means an IPv6 literal, which needs brackets to keep it apart from
        // the port: ::1 with port 8080 becomes [::1]:8080.
        const bool v6 = host.find(':') != std::string::npos;
        httplib::Client client(scheme.toStdString() + "://" + (v6 ? "[" + host + "]" : host) + ':' +
                               std::to_string(port));
        // Connects to the address that resolve() checked while the URL keeps the name; without the
        // map the client would look the name up again.
        client.set_hostname_addr_map({{host, ip}});
        // The loop follows redirects itself, because a client doing so would pass by the checks at
        // its top.
        client.set_follow_location(false);
        const auto remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (remaining.count() <= 0) return {{}, late};
        client.set_connection_timeout(remaining);
        client.set_read_timeout(remaining);
        client.set_write_timeout(remaining);

        QByteArray body;
        bool tooLarge = false;
        bool overdue = false;
        QByteArray target =
            url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
        // A URL without a path still needs a slash: an empty target becomes "/", and "?x=1"
        // becomes "/?x=1".
        if (!target.startsWith('/')) target.prepend('/');
        Watchdog watchdog(client, deadline);
        auto result = client.Get(
            target.toStdString(), httplib::Headers{{"User-Agent", "quib-refservice"}},
            [&](const httplib::Response& response) {
                const auto length = response.get_header_value("Content-Length");
                // Refuses an announced oversize before any of the body is read. A reply without a
                // length passes here, so the count in the next callback is what holds the cap.
                if (!length.empty() && std::strtoll(length.c_str(), nullptr, 10) > _maxBytes) {
                    tooLarge = true;
                    return false;
                }
                return true;
            },
            [&](const char* data, size_t size) {
                if (Clock::now() > deadline) {
                    overdue = true;
                    return false;
                }
                if (body.size() + qint64(size) > _maxBytes) {
                    tooLarge = true;
                    return false;
                }
                body.append(data, qsizetype(size));
                return true;
            });
        if (watchdog.end()) overdue = true;
        // A callback that returns false cancels the request and so makes `result` an error too;
        // the specific reasons have to be reported before the general ones.
        if (tooLarge) return {{}, QStringLiteral("The image is larger than 10 MB."), true};
        if (overdue || Clock::now() > deadline || result.error() == httplib::Error::Read)
            return {{}, late};
        if (result.error() == httplib::Error::Connection)
            return {{}, QStringLiteral("Could not connect to the image address.")};
        if (!result)
            return {{},
                    QStringLiteral("Could not fetch the image address (%1).")
                        .arg(QString::fromStdString(httplib::to_string(result.error())))};
        const int status = result->status;
        if (status >= 300 && status < 400 && result->has_header("Location")) {
            // A relative Location is resolved against the current URL, so "/b.png" stays on the
            // same host and port. The new URL then meets the scheme and address checks again.
            url = url.resolved(QUrl(QString::fromStdString(result->get_header_value("Location"))));
            continue;
        }
        if (status != 200)
            return {{}, QStringLiteral("The image address answered with status %1.").arg(status)};
        return {body, {}};
    }
    return {{}, QStringLiteral("The image address redirected too many times.")};
}
