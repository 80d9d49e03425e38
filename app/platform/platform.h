#pragma once

#include "platform/settings.h"

#include <QByteArray>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <optional>

class QMimeData;
class QNetworkAccessManager;

// The app library reaches the operating system only through these services. The
// host registers real ones at start-up, in this order: deep-link source, file
// selector, share, settings, image network (disk cache), URL opener. Tests
// register doubles. A service that was never registered is absent (nullptr):
// callers treat that as the service failing.

// Links to items: the one that launched the program and those that arrive later.
class DeepLinkSource : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // The launching link, or none when the program was started without one.
    virtual QCoro::Task<std::optional<QUrl>> launchingLink() = 0;
signals:
    // A link that arrived while running; subscribe by connecting, cancel by disconnecting.
    void linkArrived(const QUrl& link);
};

// Lets the user choose one image file. Returns its path, or none on cancel.
class FileSelector : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<std::optional<QString>> pickImage() = 0;
};

// Hands text (and a subject) to whatever the platform shares with.
class ShareService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<void> share(QString text, QString subject) = 0;
};

// The one network access manager for pictures, with its disk cache.
class ImageNetwork : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QNetworkAccessManager* manager() = 0;
};

// Opens a URL with the platform's default handler. Returns whether it did.
class UrlOpener : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};

// The clipboard. setText throws when the clipboard refuses the text; setMimeData
// offers several forms at once (taking the data) and throws the same way. A
// clipboard that only takes text refuses it. contents() is what it holds now (a
// paste), owned by the clipboard and good until it changes; null when it holds
// nothing or cannot be read.
//
// read() takes one form of what it holds (a MIME type) with a limit on its size:
// tooBig when the form is, or is announced as, larger than `limit` bytes, without
// reading it whole first; empty bytes when the form is not there or cannot be
// read. The default reads through contents().
//
// formats() names the forms it holds (MIME types; text as text/plain) without
// reading any of them, so a paste can choose before it reads.
struct ClipboardRead {
    QByteArray bytes;
    bool tooBig = false;
};
class ClipboardService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<void> setText(QString text) = 0;
    virtual QCoro::Task<void> setMimeData(QMimeData* data);
    virtual const QMimeData* contents() const { return nullptr; }
    virtual QCoro::Task<ClipboardRead> read(QString mimeType, qint64 limit);
    virtual QCoro::Task<QStringList> formats();
};

// Medium-impact haptic feedback; a no-op where there is no haptic device.
class Haptics : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void mediumImpact() {}
};

// The registry of services. It does not own them: whoever registers a service
// keeps it alive for the run (the host, or a test).
class Platform {
public:
    static DeepLinkSource* deepLinks();
    static FileSelector* fileSelector();
    static ShareService* share();
    // What QUIB keeps between runs, typed (see Settings).
    static Settings* settings();
    static ImageNetwork* imageNetwork();
    static UrlOpener* urlOpener();
    static ClipboardService* clipboard();
    static Haptics* haptics();

    static void registerDeepLinks(DeepLinkSource* s);
    static void registerFileSelector(FileSelector* s);
    static void registerShare(ShareService* s);
    static void registerSettings(Settings* s);
    static void registerImageNetwork(ImageNetwork* s);
    static void registerUrlOpener(UrlOpener* s);
    static void registerClipboard(ClipboardService* s);
    static void registerHaptics(Haptics* s);
    // Forgets every registered service (tests, between cases).
    static void reset();
};
