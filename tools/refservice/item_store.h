#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <mutex>
#include <optional>

struct sqlite3;

// The service's items and picture bytes, in one SQLite file. Pictures are kept
// once per content (keyed by their SHA-256), so many items may share one.
// Every statement binds its values; nothing from a request is ever spliced into
// SQL. Safe to use from the HTTP server's worker threads.
class ItemStore {
public:
    struct Item {
        qint64 id = 0;
        QString sourceUrl; // where the picture came from; empty when made here
        QString extension; // "gif", "png", "jpg", "webp"
        QString createdAt; // UTC, ISO 8601 with milliseconds and "Z"
    };
    struct Picture {
        QByteArray bytes;
        QString mimeType;
        QString etag; // quoted, strong
    };

    ItemStore() = default;
    ~ItemStore();
    ItemStore(const ItemStore&) = delete;
    ItemStore& operator=(const ItemStore&) = delete;

    // Opens (creating when needed) the database file. Returns an error text or empty.
    QString open(const QString& path);

    qint64 count();
    // Newest first.
    QList<Item> page(qint64 offset, qint64 limit);
    std::optional<Item> find(qint64 id);
    std::optional<Picture> picture(qint64 id);
    // Stores a picture (already checked to be one) and a new item for it.
    Item add(const QByteArray& bytes, const QString& mimeType, const QString& extension,
             const QString& sourceUrl, const QString& createdAt);

    std::optional<QString> meta(const QString& key);
    void setMeta(const QString& key, const QString& value);
    // Items created from now on get ids above `last`, unless items were made before.
    void startIdsAfter(qint64 last);

    // Groups many writes into one transaction (seeding thousands of items).
    void begin();
    void commit();

private:
    void _exec(const char* sql);
    sqlite3* _db = nullptr;
    std::recursive_mutex _mutex;
};
