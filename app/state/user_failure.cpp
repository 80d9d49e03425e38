/*
 * Turns a stored exception into the upper-case text for one place on screen: the place picks the
 * branch, and only some branches look at the exception itself. The helpers rethrow it to learn its
 * type and catch it again, so nothing they rethrow reaches the caller.
 */
#include "state/user_failure.h"

#include "api/api_exception.h"
#include "api/service_config.h"
#include "picture/picture_fetch.h"
#include "records/failure.h"

#include <optional>

namespace {
// Longer texts bury the point; the deck says what happened instead.
constexpr int longestShownText = 120;

QString unreachable(const ServiceConfig& service)
{
    // No client, so no service to name.
    if (service.host().isEmpty()) return QStringLiteral("COULD NOT REACH THE SERVICE");
    return QStringLiteral("COULD NOT REACH ") + service.upperHost();
}

// The service's own words when it refused; none for every other failure.
std::optional<QString> refusal(const std::exception_ptr& failure)
{
    // Rethrowing a null exception_ptr is undefined behaviour; without a failure there is no
    // refusal, and a push reads as unreachable.
    if (!failure) return std::nullopt;
    try {
        std::rethrow_exception(failure);
    } catch (const ApiException& refused) {
        return refused.message();
    } catch (...) {
    }
    return std::nullopt;
}
bool isTooLargePicture(const std::exception_ptr& failure)
{
    if (!failure) return false;
    try {
        std::rethrow_exception(failure);
    } catch (const PictureFetch::TooLarge&) {
        return true;
    } catch (...) {
    }
    return false;
}
} // namespace

QString userFailureText(const std::exception_ptr& failure, FailureShownOn where,
                        const ServiceConfig& service, qint64 itemId)
{
    switch (where) {
    case FailureShownOn::link:
        return QStringLiteral("NO SUCH IMAGE  #") + QString::number(itemId);
    case FailureShownOn::picture:
        // Only the size limit gets its own words; a null failure also ends as unreachable.
        return isTooLargePicture(failure) ? QStringLiteral("IMAGE TOO LARGE")
                                          : unreachable(service);
    case FailureShownOn::log:
        return QStringLiteral("COULD NOT LOAD");
    case FailureShownOn::push: {
        const std::optional<QString> refused = refusal(failure);
        return refused ? refused->toUpper() : unreachable(service);
    }
    case FailureShownOn::deck: {
        const QString text = failureText(failure);
        // The limit is inclusive and measured before upper-casing: 120 characters are shown, 121
        // give the unreachable text.
        return text.size() <= longestShownText ? text.toUpper() : unreachable(service);
    }
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return unreachable(service);
}
