#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>

// Reads one form of the X clipboard on a connection of its own, with a limit on
// bytes and time. Qt's own clipboard reads a whole transfer on the window's thread
// before anyone can look at its size: a 1 GB picture on the clipboard froze the
// window for seconds and took gigabytes. This read can run on any thread, stops as
// soon as the owner announces or sends more than the limit, and gives up when the
// owner goes quiet.
struct SelectionRead {
    enum class Outcome { ok, tooBig, refused, failed };
    Outcome outcome = Outcome::failed;
    QByteArray bytes;
    // What went wrong, for the log (refused and failed only).
    QString error;
};

// `display` is the X display name (empty: $DISPLAY). The limit counts the bytes the
// owner announces (an incremental transfer's size hint included) and those it sends.
SelectionRead readX11Clipboard(const QByteArray& display, const QByteArray& target, qsizetype limit,
                               std::chrono::milliseconds quietLimit = std::chrono::seconds(5),
                               std::chrono::milliseconds deadline = std::chrono::seconds(30));

// The names of the forms the clipboard's owner offers (its TARGETS), read the same
// bounded way; empty when it offers none, does not answer or the display is gone.
QList<QByteArray>
readX11ClipboardTargets(const QByteArray& display,
                        std::chrono::milliseconds quietLimit = std::chrono::seconds(5));
