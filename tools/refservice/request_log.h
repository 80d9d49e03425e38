#pragma once

#include <QString>
#include <cstdio>
#include <mutex>
#include <string>

// One line per request, written as it arrives and flushed at once, so a test can
// read what the service received while the client is still running:
//   METHOD <tab> path?query <tab> User-Agent
class RequestLog {
public:
    RequestLog() = default;
    ~RequestLog();
    RequestLog(const RequestLog&) = delete;
    RequestLog& operator=(const RequestLog&) = delete;

    // Appends to `path`; an empty path logs nothing. Returns false when it cannot open.
    bool open(const QString& path);
    void write(const std::string& method, const std::string& target, const std::string& userAgent);

private:
    std::FILE* _file = nullptr;
    std::mutex _mutex;
};
