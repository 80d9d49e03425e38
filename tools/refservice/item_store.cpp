/*
 * Keeps items in SQLite, with each distinct picture stored once under its SHA-256 and joined to
 * the items that show it. open() must succeed before the other calls, as it creates the connection
 * and tables they use. They share that one connection under _mutex, and run their SQL through
 * Statement, which turns SQLite failures in preparing or stepping into exceptions. begin() and
 * commit() differ from the rest in keeping the mutex locked between calls.
 */
#include "item_store.h"

#include <QCryptographicHash>
#include <sqlite3.h>
#include <stdexcept>

namespace {

// One prepared statement, finalised on scope exit.
class Statement {
public:
    Statement(sqlite3* db, const char* sql)
    {
        // A throw here skips the destructor, but nothing leaks: a failed prepare leaves the
        // statement null.
        if (sqlite3_prepare_v2(db, sql, -1, &_stmt, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(_stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // Parameters count from 1, while the columns read below count from 0.
    Statement& bind(int index, qint64 value)
    {
        sqlite3_bind_int64(_stmt, index, value);
        return *this;
    }
    Statement& bind(int index, const QString& value)
    {
        const QByteArray utf8 = value.toUtf8();
        // SQLITE_TRANSIENT makes SQLite copy the text, since utf8 is gone when this returns.
        sqlite3_bind_text(_stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindBlob(int index, const QByteArray& value)
    {
        sqlite3_bind_blob64(_stmt, index, value.constData(), sqlite3_uint64(value.size()),
                            SQLITE_TRANSIENT);
        return *this;
    }
    // True while there is a row to read, false at the end. An INSERT does its work in this call
    // and returns false.
    bool step()
    {
        const int rc = sqlite3_step(_stmt);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        throw std::runtime_error(sqlite3_errmsg(sqlite3_db_handle(_stmt)));
    }
    qint64 integer(int column) { return sqlite3_column_int64(_stmt, column); }
    QString text(int column)
    {
        // The text is fetched before its length, because fetching may convert the value and the
        // length must be that of the UTF-8 form. A NULL column gives a null string.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(_stmt, column));
        return data ? QString::fromUtf8(data, sqlite3_column_bytes(_stmt, column)) : QString();
    }
    QByteArray blob(int column)
    {
        const auto* data = static_cast<const char*>(sqlite3_column_blob(_stmt, column));
        // Copies the bytes, as SQLite's pointer lasts only until the next step or finalise.
        return QByteArray(data, sqlite3_column_bytes(_stmt, column));
    }

private:
    sqlite3_stmt* _stmt = nullptr;
};

// readItem() reads these by position, so the order here and there must change together.
constexpr const char* itemColumns =
    "items.id, items.source_url, pictures.extension, items.created_at";

ItemStore::Item readItem(Statement& s)
{
    return ItemStore::Item{s.integer(0), s.text(1), s.text(2), s.text(3)};
}

} // namespace

ItemStore::~ItemStore()
{
    // Statements live only inside single calls, so none is left to keep the connection from
    // closing.
    if (_db) sqlite3_close(_db);
}

QString ItemStore::open(const QString& path)
{
    std::lock_guard lock(_mutex);
    // A failed open usually still yields a handle, which holds the message and is closed by the
    // destructor.
    if (sqlite3_open_v2(path.toUtf8().constData(), &_db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK)
        return QString::fromUtf8(_db ? sqlite3_errmsg(_db) : "out of memory");
    try {
        // Write-ahead logging lets readers work during a write. With NORMAL, a power cut may lose
        // the latest commits but does not corrupt the file.
        _exec("PRAGMA journal_mode=WAL");
        _exec("PRAGMA synchronous=NORMAL");
        _exec("CREATE TABLE IF NOT EXISTS pictures ("
              " sha256 TEXT PRIMARY KEY, mime_type TEXT NOT NULL, extension TEXT NOT NULL,"
              " bytes BLOB NOT NULL)");
        // AUTOINCREMENT keeps the ids of deleted items from being used again, and brings the
        // sqlite_sequence table that startIdsAfter() writes to.
        _exec("CREATE TABLE IF NOT EXISTS items ("
              " id INTEGER PRIMARY KEY AUTOINCREMENT,"
              " sha256 TEXT NOT NULL REFERENCES pictures(sha256),"
              " source_url TEXT NOT NULL DEFAULT '', created_at TEXT NOT NULL)");
        _exec("CREATE TABLE IF NOT EXISTS meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

void ItemStore::_exec(const char* sql)
{
    char* message = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &message) != SQLITE_OK) {
        // Copied first, because the message is freed before the throw.
        const std::string text = message ? message : "SQLite failure";
        sqlite3_free(message);
        throw std::runtime_error(text);
    }
}

qint64 ItemStore::count()
{
    std::lock_guard lock(_mutex);
    Statement s(_db, "SELECT COUNT(*) FROM items");
    s.step();
    return s.integer(0);
}

QList<ItemStore::Item> ItemStore::page(qint64 offset, qint64 limit)
{
    std::lock_guard lock(_mutex);
    // The joined string is a temporary that lasts to the end of this declaration, long enough for
    // the prepare. Newest items come first: limit 20 with offset 40 gives the 41st to the 60th
    // newest.
    Statement s(_db, (std::string("SELECT ") + itemColumns +
                      " FROM items JOIN pictures USING (sha256) ORDER BY items.id DESC"
                      " LIMIT ?1 OFFSET ?2")
                         .c_str());
    s.bind(1, limit).bind(2, offset);
    QList<Item> items;
    while (s.step())
        items.append(readItem(s));
    return items;
}

std::optional<ItemStore::Item> ItemStore::find(qint64 id)
{
    std::lock_guard lock(_mutex);
    Statement s(_db, (std::string("SELECT ") + itemColumns +
                      " FROM items JOIN pictures USING (sha256) WHERE items.id = ?1")
                         .c_str());
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    return readItem(s);
}

std::optional<ItemStore::Picture> ItemStore::picture(qint64 id)
{
    std::lock_guard lock(_mutex);
    Statement s(_db, "SELECT pictures.bytes, pictures.mime_type, pictures.sha256"
                     " FROM items JOIN pictures USING (sha256) WHERE items.id = ?1");
    s.bind(1, id);
    if (!s.step()) return std::nullopt;
    // The last field is the first 32 of the hash's 64 hex digits in quotes, so items with the same
    // picture share it.
    return Picture{s.blob(0), s.text(1), QLatin1Char('"') + s.text(2).left(32) + QLatin1Char('"')};
}

ItemStore::Item ItemStore::add(const QByteArray& bytes, const QString& mimeType,
                               const QString& extension, const QString& sourceUrl,
                               const QString& createdAt)
{
    // Hashing needs no database, so it is done before the lock and holds nobody up.
    const QString sha =
        QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    std::lock_guard lock(_mutex);
    // The picture goes in first, as the item refers to it. Bytes already stored are left as they
    // are, yet each call still makes a new item.
    Statement picture(_db, "INSERT OR IGNORE INTO pictures (sha256, mime_type, extension, bytes)"
                           " VALUES (?1, ?2, ?3, ?4)");
    picture.bind(1, sha).bind(2, mimeType).bind(3, extension).bindBlob(4, bytes).step();
    Statement item(_db, "INSERT INTO items (sha256, source_url, created_at) VALUES (?1, ?2, ?3)");
    item.bind(1, sha).bind(2, sourceUrl).bind(3, createdAt).step();
    // Read under the same lock as the insert, so another thread's insert through this store cannot
    // change the id.
    return Item{sqlite3_last_insert_rowid(_db), sourceUrl, extension, createdAt};
}

std::optional<QString> ItemStore::meta(const QString& key)
{
    std::lock_guard lock(_mutex);
    Statement s(_db, "SELECT value FROM meta WHERE key = ?1");
    s.bind(1, key);
    if (!s.step()) return std::nullopt;
    return s.text(0);
}

void ItemStore::setMeta(const QString& key, const QString& value)
{
    std::lock_guard lock(_mutex);
    Statement s(_db, "INSERT OR REPLACE INTO meta (key, value) VALUES (?1, ?2)");
    s.bind(1, key).bind(2, value).step();
}

void ItemStore::startIdsAfter(qint64 last)
{
    std::lock_guard lock(_mutex);
    // SQLite adds the row for items at the first insert. Until then, a last of 500 makes the first
    // id 501; once the row exists, this changes nothing.
    Statement s(_db, "INSERT INTO sqlite_sequence (name, seq) SELECT 'items', ?1"
                     " WHERE NOT EXISTS (SELECT 1 FROM sqlite_sequence WHERE name = 'items')");
    s.bind(1, last).step();
}

void ItemStore::begin()
{
    // Stays locked until commit(), so other threads' calls cannot slip into the transaction. The
    // same thread must make both calls.
    _mutex.lock();
    _exec("BEGIN");
}

void ItemStore::commit()
{
    _exec("COMMIT");
    _mutex.unlock();
}
