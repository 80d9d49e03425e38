#pragma once

#include <QByteArray>
#include <QString>
#include <chrono>

// Fetches the picture behind an address for /api/submit. Guards against being
// used as a proxy: only http and https, a hard deadline and size cap, and unless
// remote fetching is allowed, only addresses of this machine. The host name is
// resolved once, the resolved address checked, and the connection made to that
// very address, so a name cannot point elsewhere between check and use. Each
// redirect is checked the same way.
class RemoteFetch {
public:
    struct Result {
        QByteArray bytes;
        QString error; // empty on success; otherwise a sentence for the client
        bool tooLarge = false;
    };

    RemoteFetch(bool allowRemote, std::chrono::milliseconds deadline, qint64 maxBytes);
    Result get(const QString& url) const;

private:
    bool _allowRemote;
    std::chrono::milliseconds _deadline;
    qint64 _maxBytes;
};
