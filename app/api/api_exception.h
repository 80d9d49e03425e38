#pragma once

#include "records/failure.h"

// The service answered, but not with something QUIB can use.
class ApiException : public Failure {
public:
    ApiException(int statusCode, QString message);
    int statusCode() const { return _statusCode; }
    QString message() const { return _message; }
    // "ApiException(<status>): <message>"
    QString text() const override { return _text; }

private:
    int _statusCode;
    QString _message;
};

// No complete reply within the request's deadline.
class TimeoutFailure : public Failure {
public:
    explicit TimeoutFailure(const QString& what) : Failure(what + QStringLiteral(" timed out")) {}
};

// No connection, a failed name lookup, a lost connection, a closed client.
class NetworkFailure : public Failure {
public:
    explicit NetworkFailure(const QString& detail) : Failure(detail) {}
};
