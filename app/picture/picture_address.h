#pragma once

#include <QNetworkRequest>
#include <QUrl>

// Which addresses a picture is read from. A picture address comes from a reply
// anyone can post to: only a web address is read (the access manager would read
// file: and qrc: addresses from this machine), and a server's redirect may only
// lead to the same place the address named — the same host and port, never from
// https down to http — not to any address a server cares to name.
namespace PictureAddress {

bool isReadable(const QUrl& url);

// Whether a request for `picture` may follow a redirect to `target`. An upgrade
// from http to https on the same host (both on their default ports) is the one
// change of scheme allowed.
bool redirectAllowed(const QUrl& picture, const QUrl& target);

// The request for a picture: the common request rules, redirects left to
// redirectAllowed(), and the given use of the disk cache.
QNetworkRequest request(const QUrl& url, QNetworkRequest::CacheLoadControl cache);

} // namespace PictureAddress
