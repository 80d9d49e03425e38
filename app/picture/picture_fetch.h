#pragma once

#include "records/failure.h"

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>
#include <chrono>
#include <stop_token>

// The one way a picture's bytes are read, for every use: the tiles, the item
// screen and the deck's cards, COPY IMAGE and a drag out of the window. Through
// the platform's image network and its disk cache, bounded in size and in time.
//
// A picture address comes from a reply anyone can post to: only a web address is
// read (the access manager would read file: and qrc: addresses from this machine),
// and a server's redirect is followed only to another web address. Where it leads
// matters no more than the address itself: a picture may name any web host
// directly, and image hosts commonly send their pages on to another host (a CDN).
// The number of hops is bounded, and the caps and deadline cover all of them
// together.
namespace PictureFetch {

// The most hops a picture's request follows.
inline constexpr int maxRedirects = 5;

struct Limits {
    // The most a picture's encoded bytes may weigh; the read stops there, whatever
    // the headers say or leave out. Pictures on the service are far smaller.
    qint64 maxBytes = 16 * 1024 * 1024;
    // How long one attempt (the network, then the cache alone) may take in all.
    std::chrono::milliseconds deadline = std::chrono::seconds(30);
    // How long a request that has its connection may go without a byte. Only a
    // few connections per host exist: a stalled request would hold one for the
    // whole deadline, and six of them every other picture from that host.
    // A body that trickles in is as stalled as a silent one: fewer than
    // BoundedRequest::movingBytes in a stall time counts as no byte.
    std::chrono::milliseconds stall = std::chrono::seconds(5);
    // A user's act (COPY IMAGE): asked of the host ahead of the tiles' pictures
    // waiting for a connection, so it does not queue behind a screenful of them.
    bool act = false;
};

// The picture passed `Limits::maxBytes`; nothing of it is kept.
class TooLarge : public Failure {
public:
    explicit TooLarge(qint64 maxBytes)
        : Failure(QStringLiteral("picture larger than %1 MB").arg(maxBytes >> 20))
    {
    }
};

// The server sent the picture's request elsewhere than its address allows.
class RedirectRefused : public Failure {
public:
    explicit RedirectRefused(const QUrl& url)
        : Failure(QStringLiteral("picture redirect refused: ") + url.toString())
    {
    }
};

// The fetch was called off through its stop token.
class Cancelled : public Failure {
public:
    Cancelled() : Failure(QStringLiteral("picture no longer wanted")) {}
};

// The cache first, then the server; when the server cannot be reached at all, is
// too slow or stalls, whatever the cache holds, however old, so pictures seen
// before still show offline. A server's own answer (404, 500…), a refused redirect
// and an oversized body are final. Throws TooLarge, TimeoutFailure (the deadline,
// or a stall), NetworkFailure, ApiException (the server's status), RedirectRefused
// or Cancelled.
QCoro::Task<QByteArray> fetch(QUrl url, Limits limits = {}, std::stop_token stop = {});

// Whether a request for `picture` may follow a redirect to `target`: to any http
// or https address, never to another scheme.
bool redirectAllowed(const QUrl& picture, const QUrl& target);

// What the disk cache already holds for `url`, read at once; empty when nothing, or
// when what it holds passes the bound.
QByteArray cached(const QUrl& url, qint64 maxBytes = Limits{}.maxBytes);
// Whether the disk cache holds something for `url`, without reading it.
bool isCached(const QUrl& url);

} // namespace PictureFetch
