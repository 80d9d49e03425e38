/*
 * Turns a caught exception into text by rethrowing it; Failure is matched before its base
 * std::exception to use text().
 */
#include "records/failure.h"

QString failureText(const std::exception_ptr& error)
{
    if (!error)
        return {};
    try {
        std::rethrow_exception(error);
    } catch (const Failure& failure) {
        return failure.text();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unknown failure");
    }
}
