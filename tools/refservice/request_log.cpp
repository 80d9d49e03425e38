/*
 * Appends one tab-separated line per request to a file; oneLine() turns tabs and line breaks
 * inside a field into spaces, so the three columns stay apart.
 */
#include "request_log.h"

namespace {

// Keeps each request on one line whatever the client sent.
std::string oneLine(const std::string& text)
{
    std::string line = text;
    for (char& c : line) {
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    }
    return line;
}

} // namespace

RequestLog::~RequestLog()
{
    if (_file) std::fclose(_file);
}

bool RequestLog::open(const QString& path)
{
    // No path counts as success: _file stays null and write() returns at once.
    if (path.isEmpty()) return true;
    _file = std::fopen(path.toLocal8Bit().constData(), "a");
    return _file != nullptr;
}

void RequestLog::write(const std::string& method, const std::string& target,
                       const std::string& userAgent)
{
    if (!_file) return;
    const std::string line =
        oneLine(method) + '\t' + oneLine(target) + '\t' + oneLine(userAgent) + '\n';
    // Covers write and flush together, so lines from different threads do not mix.
    std::lock_guard lock(_mutex);
    std::fwrite(line.data(), 1, line.size(), _file);
    std::fflush(_file);
}
