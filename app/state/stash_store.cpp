#include "state/stash_store.h"

#include "picture/picture_load.h"
#include "platform/platform.h"
#include "records/failure.h"
#include "records/ordered_json.h"
#include "util/async.h"
#include "util/logging.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

namespace {
Settings* settingsOrFail()
{
    Settings* settings = Platform::settings();
    if (!settings) throw Failure(QStringLiteral("settings unavailable"));
    return settings;
}
} // namespace

StashStore::StashStore(QString serviceBase, QObject* parent)
    : ItemFeed(parent), _serviceBase(std::move(serviceBase))
{
}

QCoro::Task<void> StashStore::load()
{
    QPointer<StashStore> self(this);
    // A failing store ends the load here, leaving the entries as they are, unannounced.
    QPointer<Settings> settings(settingsOrFail());
    co_await settings->loaded();
    if (!self || self->isReleased() || !settings) co_return;
    const std::optional<QString> text = settings->stash();
    if (!text) {
        notify(); // first run: nothing stored yet
        co_return;
    }
    QList<StashEntry> entries;
    _unreadable.reset();
    if (text->size() > maxStoredChars) {
        qCWarning(lcState).noquote() << "the stored stash is too long to read (" << text->size()
                                     << "characters); it shows empty and is kept aside"
                                     << "at the next change";
        _unreadable = *text;
    } else {
        try {
            entries = decode(*text, _serviceBase);
        } catch (...) {
            // One unreadable entry empties the stash in memory; the stored text stays
            // as it is until the next change writes over it, and is kept aside before.
            qCWarning(lcState).noquote()
                << "the stored stash cannot be read; it shows empty and is kept aside at the"
                << "next change:" << failureText(std::current_exception());
            entries.clear();
            _unreadable = *text;
        }
    }
    if (entries.size() > capacity) {
        // More than QUIB ever keeps: the newest are shown, and the whole text is
        // kept aside before the first change trims it.
        qCWarning(lcState).noquote() << "the stored stash has more than" << capacity
                                     << "entries (read no further); the newest" << capacity
                                     << "show, and all are kept aside at the next change";
        entries.resize(capacity);
        _unreadable = *text;
    }
    _replace(std::move(entries));
}

QList<StashEntry> StashStore::decode(const QString& text, const QString& serviceBase)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError)
        throw TypeFailure(QStringLiteral("stash is not JSON"));
    if (!document.isArray()) throw TypeFailure(QStringLiteral("stash is not a JSON array"));
    QList<StashEntry> entries;
    for (const QJsonValue& element : document.array()) {
        // One past what QUIB keeps tells the caller there were more; the rest of a
        // text of tens of thousands of tiny entries is never turned into items.
        if (entries.size() > StashStore::capacity) break;
        if (!element.isObject()) throw TypeFailure(QStringLiteral("stash entry is not an object"));
        entries.append(StashEntry::fromJson(element.toObject(), serviceBase));
    }
    return entries;
}

QCoro::Task<void> StashStore::addTask(Item item)
{
    QList<StashEntry> next;
    next.reserve(count() + 1);
    next.append(StashEntry(item, Iso8601::nowLocal()));
    for (const StashEntry& entry : _model.rows()) {
        if (entry.item() != item) next.append(entry);
    }
    if (next.size() > capacity) next.resize(capacity); // the oldest fall off the end
    _replace(std::move(next));
    co_await _save();
}

QCoro::Task<void> StashStore::remove(Item item)
{
    QList<StashEntry> next;
    for (const StashEntry& entry : _model.rows()) {
        if (entry.item() != item) next.append(entry);
    }
    _replace(std::move(next));
    co_await _save();
}

QCoro::Task<void> StashStore::clearTask()
{
    _replace({});
    co_await _save();
}

bool StashStore::contains(const Item& item) const
{
    const QList<StashEntry>& entries = _model.rows();
    return std::any_of(entries.begin(), entries.end(),
                       [&item](const StashEntry& entry) { return entry.item() == item; });
}

StashEntry StashStore::entryAt(int index) const
{
    const QList<StashEntry>& entries = _model.rows();
    return index >= 0 && index < entries.size() ? entries.at(index) : StashEntry();
}

QCoro::QmlTask StashStore::preparePictures(int count, QSize box)
{
    QList<QUrl> urls;
    for (const StashEntry& entry : _model.rows().mid(0, count)) {
        const QString url = entry.item().imageUrl();
        if (!url.isEmpty()) urls << QUrl(url);
    }
    // One after another: they are decoded on one worker in turn either way.
    auto prepareAll = [](QList<QUrl> urls, QSize box) -> QCoro::Task<void> {
        for (const QUrl& url : urls) co_await PictureLoad::prepare(url, box);
    };
    return Async::toQml(prepareAll(std::move(urls), box), lcImage, "preparing pictures");
}

QString StashStore::encode() const
{
    QByteArray text("[");
    for (const StashEntry& entry : _model.rows()) {
        if (text.size() > 1) text += ',';
        text += entry.toJsonText();
    }
    text += ']';
    return QString::fromUtf8(text);
}

// The QML side chains .then() on these and has no failure branch: a failed write has
// already changed the list in memory, which is what the screens show.
QCoro::QmlTask StashStore::add(const Item& item)
{
    return Async::toQml(addTask(item), lcState, "writing the stash");
}

QCoro::QmlTask StashStore::clear()
{
    return Async::toQml(clearTask(), lcState, "writing the stash");
}

QCoro::Task<void> StashStore::loadMoreTask()
{
    co_return;
}

void StashStore::_replace(QList<StashEntry> entries)
{
    _model.reset(entries);
    notify();
}

QCoro::Task<void> StashStore::_save()
{
    QPointer<StashStore> self(this);
    QPointer<Settings> settings(settingsOrFail());
    if (_unreadable) {
        // What the user had must survive a stash that no longer reads: keep the text
        // before the first write replaces it. Until that has worked, nothing is
        // written over it.
        const QString unreadable = *_unreadable;
        co_await _keepAside(settings, unreadable);
        if (!self || !settings) co_return;
        if (_unreadable == unreadable) _unreadable.reset();
    }
    // Encoded when it is written, so that of overlapping changes the latest list wins.
    const QString text = encode();
    co_await settings->setStash(text);
}

QCoro::Task<void> StashStore::_keepAside(Settings* settings, QString text)
{
    QPointer<Settings> store(settings);
    const QString keptAs = co_await store->keepStashAside(text);
    if (!store) co_return;
    const QString where = store->location();
    qCWarning(lcState).noquote() << QStringLiteral("the stored stash that did not load whole "
                                                   "(%1 characters) is kept")
                                        .arg(text.size())
                                 << (where.isEmpty() ? QStringLiteral("aside")
                                                     : QStringLiteral("in ") + where)
                                 << "under" << keptAs;
}
