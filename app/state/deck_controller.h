#pragma once

#include "records/item.h"
#include "state/observable.h"

#include <QCoroTask>
#include <QList>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QuibApi;

// The deck's order. QML cannot name lower-case enumerators, so QML reads `mode` as
// an int (0 random, 1 newest) or `modeLabel`.
enum class DeckMode { random = 0, newest = 1 };

// The cards of the deck tab: the current card and those queued behind it, refilled
// from the service in random or newest order.
class DeckController : public Observable {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application root")
    Q_PROPERTY(int mode READ modeInt NOTIFY changed)
    Q_PROPERTY(QString modeLabel READ modeLabel NOTIFY changed)
    Q_PROPERTY(Item current READ currentOrInvalid NOTIFY changed)
    Q_PROPERTY(Item second READ second NOTIFY changed)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY changed)
    Q_PROPERTY(int cardCount READ cardCount NOTIFY changed)
    Q_PROPERTY(bool hasTotal READ hasTotal NOTIFY changed)
    Q_PROPERTY(qint64 total READ totalOrZero NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(QString error READ errorText NOTIFY changed)

public:
    static constexpr int queueTarget = 4;
    static constexpr int newestPageSize = 10;
    static constexpr int randomAttempts = 4;
    static constexpr int recentMemory = 30;
    // A random refill that adds no card this many batches in a row gives up
    // quietly, so a service with fewer than 4 distinct items is not hammered.
    static constexpr int fruitlessBatchLimit = 8;

    explicit DeckController(QuibApi* api, QObject* parent = nullptr);

    DeckMode mode() const { return _mode; }
    const QList<Item>& cards() const { return _cards; }
    std::optional<Item> current() const;
    std::optional<qint64> total() const { return _total; }
    bool loading() const { return _loading; }
    // The failure that ended the last refill, as its text form; none when clear.
    std::optional<QString> error() const { return _error; }

    QCoro::Task<void> start();
    QCoro::Task<void> fill();
    QCoro::Task<void> retry();
    void setMode(DeckMode mode);
    Q_INVOKABLE void advance();
    Q_INVOKABLE void showItem(const Item& item);

    // QML entry points: start the coroutine, do not wait, never throw.
    Q_INVOKABLE void setMode(int mode);
    Q_INVOKABLE void retryLater();

    // QML-facing reads.
    int modeInt() const { return int(_mode); }
    QString modeLabel() const;
    Item currentOrInvalid() const;
    Item second() const;
    bool hasCurrent() const { return !_cards.isEmpty(); }
    int cardCount() const { return int(_cards.size()); }
    bool hasTotal() const { return _total.has_value(); }
    qint64 totalOrZero() const { return _total.value_or(0); }
    bool hasError() const { return _error.has_value(); }
    QString errorText() const { return _error.value_or(QString()); }

private:
    struct Batch {
        QList<Item> items;
        bool hasMore = true;
        std::optional<qint64> total;
    };
    QCoro::Task<void> _loadTotal();
    QCoro::Task<Batch> _fetch(DeckMode mode);
    void _remember(qint64 id);
    // Starts fill() without waiting; nothing escapes it.
    void _fillLater();

    QuibApi* _api;
    DeckMode _mode = DeckMode::random;
    QList<Item> _cards;
    QList<qint64> _recentIds;
    int _page = 1;
    bool _exhausted = false;
    std::optional<qint64> _total;
    bool _loading = false;
    std::optional<QString> _error;
    // Bumped by every setMode, so a batch fetched for an earlier run of the deck
    // is recognised even when the mode has since switched back.
    quint64 _modeRun = 0;
};
