/*
 * Backs picture loading, link opening, sharing and the clipboard with Qt, going past Qt to direct
 * X11 reads for part of the clipboard. Clipboard writes and contents() use QClipboard on the
 * calling thread. On xcb, read() and formats() instead hand a job to the global thread pool, wait
 * for it without blocking, and translate its result for the caller. On other platforms both defer
 * to ClipboardService.
 */
#include "platform_services.h"

#include "util/cache_folder.h"
#include "util/logging.h"
#include "x11_selection_read.h"

#include <QClipboard>
#include <QCoroFuture>
#include <QDesktopServices>
#include <QDir>
#include <QGuiApplication>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>
#include <memory>
#include <stdexcept>

DiskCacheImageNetwork::DiskCacheImageNetwork(const QString& cacheDir, QObject* parent)
    : ImageNetwork(parent), _manager(new QNetworkAccessManager(this))
{
    auto* cache = new QNetworkDiskCache(_manager);
    const QString dir =
        cacheDir.isEmpty() ? CacheFolder::path() + QStringLiteral("/images") : cacheDir;
    QDir().mkpath(dir);
    cache->setCacheDirectory(dir);
    cache->setMaximumCacheSize(256LL * 1024 * 1024);
    // The manager takes ownership of the cache and is itself a child of this object, so all three
    // go together.
    _manager->setCache(cache);
}

QCoro::Task<bool> DesktopUrlOpener::open(QUrl url)
{
    co_return QDesktopServices::openUrl(url);
}

QCoro::Task<void> MailtoShare::share(QString text, QString subject)
{
    QUrl mail(QStringLiteral("mailto:"));
    QUrlQuery query;
    // Encoded before it enters the query, so that characters of the text cannot act as separators:
    // "a&b" goes in as "a%26b" and stays one item.
    query.addQueryItem(QStringLiteral("subject"),
                       QString::fromUtf8(QUrl::toPercentEncoding(subject)));
    query.addQueryItem(QStringLiteral("body"), QString::fromUtf8(QUrl::toPercentEncoding(text)));
    mail.setQuery(query);
    if (Platform::urlOpener()) co_await Platform::urlOpener()->open(mail);
}

QCoro::Task<void> SystemClipboard::setText(QString text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Thrown inside a coroutine, so the error reaches the caller when it awaits the task.
    if (!clipboard) throw std::runtime_error("no clipboard");
    clipboard->setText(text);
    co_return;
}

QCoro::Task<ClipboardRead> SystemClipboard::read(QString mimeType, qint64 limit)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        co_return co_await ClipboardService::read(mimeType, limit);
    // Text goes by X's own names as well as by MIME type; the first form the owner
    // has is the one read.
    QList<QByteArray> targets{mimeType.toLatin1()};
    if (mimeType == QLatin1String("text/plain"))
        targets = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING"};
    // The job holds copies only and never `this`, so it does not depend on the clipboard object
    // while it runs on the pool.
    std::function<SelectionRead()> work = [display = qgetenv("DISPLAY"), targets, limit] {
        SelectionRead read;
        for (const QByteArray& target : targets) {
            read = readX11Clipboard(display, target, limit);
            // Only a refusal moves on to the next name. Success, an oversized transfer or a
            // failure ends the search, and if every name is refused the last refusal is the
            // result.
            if (read.outcome == SelectionRead::Outcome::refused) continue;
            // STRING is Latin-1 in X11, while the other text forms are taken as UTF-8: an "é"
            // arrives as the byte E9 and leaves as C3 A9.
            if (read.outcome == SelectionRead::Outcome::ok && target == "STRING")
                read.bytes = QString::fromLatin1(read.bytes).toUtf8();
            break;
        }
        return read;
    };
    const SelectionRead selection = co_await QtConcurrent::run(std::move(work));
    ClipboardRead read;
    switch (selection.outcome) {
    case SelectionRead::Outcome::ok:
        read.bytes = selection.bytes;
        break;
    case SelectionRead::Outcome::tooBig:
        read.tooBig = true;
        break;
    // Not an error: the caller gets a default ClipboardRead. A failure returns the same, but is
    // logged.
    case SelectionRead::Outcome::refused:
        break;
    case SelectionRead::Outcome::failed:
        qCWarning(lcHost).noquote()
            << "reading the clipboard's" << mimeType << "failed:" << selection.error;
        break;
    }
    co_return read;
}

QCoro::Task<QStringList> SystemClipboard::formats()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        co_return co_await ClipboardService::formats();
    std::function<QList<QByteArray>()> work = [display = qgetenv("DISPLAY")] {
        return readX11ClipboardTargets(display);
    };
    const QList<QByteArray> targets = co_await QtConcurrent::run(std::move(work));
    QStringList formats;
    for (const QByteArray& target : targets) {
        // Several X names fold into one format, and names that are neither text nor MIME types are
        // dropped: UTF8_STRING, STRING, TARGETS, image/png gives text/plain, image/png.
        QString format;
        if (target == "UTF8_STRING" || target == "STRING" || target == "TEXT" ||
            target.startsWith("text/plain"))
            format = QStringLiteral("text/plain");
        else if (target.contains('/'))
            format = QString::fromLatin1(target);
        if (!format.isEmpty() && !formats.contains(format)) formats << format;
    }
    co_return formats;
}

const QMimeData* SystemClipboard::contents() const
{
    const QClipboard* clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboard->mimeData() : nullptr;
}

QCoro::Task<void> SystemClipboard::setMimeData(QMimeData* data)
{
    // Owned from here on, so the throw below frees the data; release() then passes it to the
    // clipboard, which takes ownership.
    std::unique_ptr<QMimeData> owned(data);
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard) throw std::runtime_error("no clipboard");
    clipboard->setMimeData(owned.release());
    co_return;
}
