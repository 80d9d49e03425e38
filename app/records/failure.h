#pragma once

#include <QString>
#include <exception>

// Base of every failure QUIB raises through its coroutines. text() is the short
// readable form that screens may show (upper-cased) to the user.
class Failure : public std::exception {
public:
    explicit Failure(QString text) : _text(std::move(text)), _utf8(_text.toUtf8()) {}
    virtual QString text() const { return _text; }
    const char* what() const noexcept override { return _utf8.constData(); }

protected:
    QString _text;
    QByteArray _utf8;
};

// A JSON value of the wrong shape: a missing or non-integer id, a member of the
// wrong JSON type, a listing without "items".
class TypeFailure : public Failure {
public:
    explicit TypeFailure(const QString& detail) : Failure(QStringLiteral("Bad reply: ") + detail) {}
};

// The text form of whatever a coroutine threw; never throws itself.
QString failureText(const std::exception_ptr& error);
