#pragma once

#include "records/iso8601.h"
#include "records/item.h"
#include "records/stash_entry.h"
#include "state/item_feed.h"

#include <QCoroQmlTask>
#include <QJsonObject>

class Settings;

// The copy history of this machine: at most 100 items, newest first, kept as one
// JSON text in the settings (Settings::stash).
class StashStore : public ItemFeed {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application root")

public:
    static constexpr int capacity = 100;
    // A stored text that did not load whole (unreadable, too long, or with more
    // entries than the stash keeps) is kept aside (Settings::keepStashAside) before
    // the first change writes over it. Nothing ever writes over a kept text.
    // A stored text longer than this is none QUIB wrote (a full stash takes tens
    // of kilobytes): it is kept aside unread, like an unreadable one, rather than
    // parsed while the window waits.
    static constexpr qsizetype maxStoredChars = 2 * 1024 * 1024;

    // `serviceBase` ("https://quib.app") builds the fallback addresses of a stored item
    // that lacks them.
    explicit StashStore(QString serviceBase, QObject* parent = nullptr);

    QCoro::Task<void> load();
    // Change the list, notify, then write; a write failure is thrown to the caller.
    QCoro::Task<void> addTask(Item item);
    QCoro::Task<void> remove(Item item);
    QCoro::Task<void> clearTask();
    bool contains(const Item& item) const;
    Q_INVOKABLE bool containsItem(const Item& item) const { return contains(item); }
    const QList<StashEntry>& entries() const { return _model.rows(); }
    Q_INVOKABLE StashEntry entryAt(int index) const;

    // The encoded text of the current entries, exactly as stored.
    QString encode() const;
    // The entries of a stored text; throws on anything that is not a JSON array of
    // valid entries.
    static QList<StashEntry> decode(const QString& text, const QString& serviceBase);

    // Reads the pictures of the first `count` entries from the disk cache and
    // decodes them to fit `box` (device pixels) ahead, so the tab, built on first
    // use, shows them with its first frame instead of decoding a screenful then.
    // Meant for when start-up has settled; costs the decoded frames (kept with the
    // pictures opened a moment ago, which the tab's tiles would hold anyway).
    // Resolves once they are ready (or could not be read).
    Q_INVOKABLE QCoro::QmlTask preparePictures(int count, QSize box);

    // QML entry points; the returned task resolves when the write is done and never
    // rejects (a failed write has already changed the list in memory).
    Q_INVOKABLE QCoro::QmlTask add(const Item& item);
    Q_INVOKABLE QCoro::QmlTask clear();

    // The stash is whole from the start: it has no next page.
    bool hasMore() const override { return false; }
    QCoro::Task<void> loadMoreTask() override;

private:
    void _replace(QList<StashEntry> entries);
    QCoro::Task<void> _save();
    QCoro::Task<void> _keepAside(Settings* settings, QString text);

    QString _serviceBase;
    // The stored text that did not load (or not whole), until it has been kept aside.
    std::optional<QString> _unreadable;
};
