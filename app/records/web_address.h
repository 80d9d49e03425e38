#pragma once

#include <QString>
#include <QUrl>

// How QUIB reads the addresses that arrive from outside: links the desktop hands
// over, and page and picture addresses in the service's replies. A reply is data
// anyone can post to, so an address in it is only used for what it plainly is.
namespace WebAddress {

// Parses a link as browsers do: a "|", a blank or braces in the query or fragment
// are taken (and percent-encoded) rather than refused. Empty when even that fails
// or the text names no scheme.
QUrl parse(const QString& text);

// An absolute http or https address with a host.
bool isWeb(const QUrl& url);

// The service host itself or "www." followed by it, in any letter case.
bool isServiceHost(const QString& host, const QString& serviceHost);

// The port a web address talks to: the one it names, else its scheme's own.
int effectivePort(const QUrl& url);

// Two web addresses of one origin: the same scheme, host (in any letter case) and
// port. Another port on the same host is another server, run by whoever may open
// a port there.
bool sameOrigin(const QUrl& a, const QUrl& b);

} // namespace WebAddress
