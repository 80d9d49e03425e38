#pragma once

class QNetworkRequest;

// What every request of QUIB's carries, to the service and to picture hosts alike:
// the program's own agent name and en-US whatever the machine's locale (Qt would
// otherwise build a language header from it), and no cookies either way — a
// server that sets one never gets it back, and none is kept.
namespace RequestRules {

void apply(QNetworkRequest& request);

} // namespace RequestRules
