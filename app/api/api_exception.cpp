/*
 * Formats status and message into one text.
 */
#include "api/api_exception.h"

// The base reads message before the move.
ApiException::ApiException(int statusCode, QString message)
    : Failure(QStringLiteral("ApiException(%1): %2").arg(statusCode).arg(message)),
      _statusCode(statusCode), _message(std::move(message))
{
}
