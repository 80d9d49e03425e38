#include "root/deep_links.h"

#include "platform/platform.h"
#include "records/failure.h"
#include "records/web_address.h"
#include "util/logging.h"

#include <QRegularExpression>
#include <stdexcept>

DeepLinks::DeepLinks(DeepLinkSource* source, QString serviceHost, OnItem onItem, QObject* parent)
    : QObject(parent), _source(source), _onItem(std::move(onItem)),
      _serviceHost(std::move(serviceHost))
{
}

QCoro::Task<void> DeepLinks::start()
{
    QPointer<DeepLinks> self(this);
    try {
        QPointer<DeepLinkSource> source = _source;
        if (!source) throw std::runtime_error("no deep-link source");
        const std::optional<QUrl> launching = co_await source->launchingLink();
        if (!self || _disposed) co_return;
        if (launching) _handle(*launching);
        // Handling the launching link cannot dispose of us, but the source may
        // have gone while we waited.
        if (!source) throw std::runtime_error("deep-link source went away");
        _subscription = connect(source, &DeepLinkSource::linkArrived, this, &DeepLinks::_handle);
    } catch (...) {
        // The app works without deep links: one line for whoever reads the log.
        qCWarning(lcLinks).noquote()
            << "deep links unavailable:" << failureText(std::current_exception());
    }
}

void DeepLinks::dispose()
{
    _disposed = true;
    if (_subscription) disconnect(_subscription);
    _subscription = {};
}

std::optional<qint64> DeepLinks::itemId(const QUrl& link, const QString& serviceHost)
{
    if (!link.isValid() || serviceHost.isEmpty()) return std::nullopt;
    if (!WebAddress::isServiceHost(link.host(QUrl::FullyDecoded), serviceHost)) return std::nullopt;

    // Split before decoding, so an encoded slash stays inside its segment.
    const QString path = link.path(QUrl::FullyEncoded);
    if (!path.startsWith(QLatin1Char('/'))) return std::nullopt;
    const QStringList raw = path.mid(1).split(QLatin1Char('/'));
    if (raw.size() != 2) return std::nullopt;
    const QString first = QUrl::fromPercentEncoding(raw[0].toUtf8());
    const QString second = QUrl::fromPercentEncoding(raw[1].toUtf8());
    if (first != QLatin1String("i")) return std::nullopt;

    // A whole decimal number with an optional sign; no blanks, no other digits.
    static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
    if (!whole.match(second).hasMatch()) return std::nullopt;
    bool ok = false;
    const qint64 id = second.toLongLong(&ok, 10); // ok is false outside int64
    if (!ok) return std::nullopt;
    return id;
}

void DeepLinks::_handle(const QUrl& link)
{
    if (_disposed) return;
    const std::optional<qint64> id = itemId(link, _serviceHost);
    if (id && _onItem) _onItem(*id); // not waited for: two quick links fetch side by side
}
