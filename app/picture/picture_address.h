#pragma once

#include <QNetworkRequest>
#include <QUrl>

// Which addresses a picture is read from. A picture address comes from a reply
// anyone can post to: only a web address is read (the access manager would read
// file: and qrc: addresses from this machine), and a server's redirect is followed
// only to another web address. Where it leads matters no more than the address
// itself: a picture may name any web host directly, and image hosts commonly send
// their pages on to another host (a CDN). The number of hops is bounded by the
// request, and the fetch's caps and deadline cover all of them together.
namespace PictureAddress {

bool isReadable(const QUrl& url);

// Whether a request for `picture` may follow a redirect to `target`: to any http
// or https address, never to another scheme.
bool redirectAllowed(const QUrl& picture, const QUrl& target);

// The request for a picture: the common request rules, redirects left to
// redirectAllowed(), and the given use of the disk cache.
QNetworkRequest request(const QUrl& url, QNetworkRequest::CacheLoadControl cache);

} // namespace PictureAddress
