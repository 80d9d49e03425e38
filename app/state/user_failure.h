#pragma once

#include <QString>

class ServiceConfig;
#include <exception>

// Where a failure is shown; each place words it its own way.
enum class FailureShownOn {
    deck,    // the card area when a refill failed
    log,     // the log tab when a page failed
    push,    // the message after a push
    link,    // the message after a link to an item that could not be opened
    picture, // the message after an item's picture could not be fetched
};

// The one way from a failure to the text a user sees. By kind of failure:
//  - the service refused (ApiException): the push tab shows the service's own message,
//    the deck the whole failure;
//  - a time-out, no connection, a reply of the wrong shape: the push tab says the
//    service could not be reached, the deck shows the failure's own text;
// The deck shows a text too long to take in (a whole HTML page, a stack of transport
// details) as "could not reach" as well. The log tab only says it could not load,
// and a link says there is no such image. `itemId` is the linked item's id.
// `service` is the one the client talks to, named when it could not be reached.
// Everything is upper case, as the screens show it.
QString userFailureText(const std::exception_ptr& failure, FailureShownOn where,
                        const ServiceConfig& service, qint64 itemId = 0);
