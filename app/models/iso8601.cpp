#include "models/iso8601.h"

// Stub: filled in by the models work.
namespace Iso8601 {
std::optional<DateTime> parse(const QString&) { return std::nullopt; }
QString format(const DateTime&) { return {}; }
DateTime nowLocal() { return {QDateTime::currentDateTime(), 0}; }
} // namespace Iso8601
