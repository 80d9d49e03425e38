#pragma once

#include "records/item.h"
#include "state/observable.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <optional>

class QuibApi;
class StashStore;

// The cards of the deck tab: the current card and those queued behind it, refilled
// from the service in random or newest order. keep() and skip() are what a swipe
// means: right stashes the card and moves on, left only moves on.
class DeckController : public Observable {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application root")
    Q_PROPERTY(Mode mode READ mode NOTIFY modeChanged)
    Q_PROPERTY(Item current READ currentOrInvalid NOTIFY currentChanged)
    Q_PROPERTY(Item second READ second NOTIFY secondChanged)
    Q_PROPERTY(bool hasCurrent READ hasCurrent NOTIFY hasCurrentChanged)
    Q_PROPERTY(int cardCount READ cardCount NOTIFY cardCountChanged)
    Q_PROPERTY(bool hasTotal READ hasTotal NOTIFY hasTotalChanged)
    Q_PROPERTY(qint64 total READ totalOrZero NOTIFY totalChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString error READ errorMessage NOTIFY errorChanged)

public:
    // The deck's order.
    enum class Mode { Random = 0, Newest = 1 };
    Q_ENUM(Mode)

    static constexpr int queueTarget = 4;
    static constexpr int newestPageSize = 10;
    static constexpr int randomAttempts = 4;
    static constexpr int recentMemory = 30;
    // A random refill that adds no card this many batches in a row gives up
    // quietly, so a service with fewer than 4 distinct items is not hammered.
    static constexpr int fruitlessBatchLimit = 8;

    // `stash` receives the cards kept with keep(); none keeps nothing.
    explicit DeckController(QuibApi* api, StashStore* stash = nullptr, QObject* parent = nullptr);

    Mode mode() const { return _mode; }
    const QList<Item>& cards() const { return _cards; }
    std::optional<Item> current() const;
    std::optional<qint64> total() const { return _total; }
    bool loading() const { return _loading; }
    // The failure that ended the last refill, as its text form; none when clear.
    std::optional<QString> error() const { return _error; }
    // The same failure as the deck shows it to the user; empty when clear.
    QString errorMessage() const { return _errorMessage; }

    QCoro::Task<void> start();
    QCoro::Task<void> fill();
    QCoro::Task<void> retryTask();
    Q_INVOKABLE void setMode(Mode mode);
    Q_INVOKABLE void advance();
    Q_INVOKABLE void showItem(const Item& item);
    // A swipe to the right: the top card goes into the stash (saved behind, not
    // waited for) with a haptic tap, and the deck moves on.
    Q_INVOKABLE void keep();
    // A swipe to the left: the deck moves on.
    Q_INVOKABLE void skip();

    // For QML: retryTask(), which never rejects; a failure stays in the deck.
    Q_INVOKABLE QCoro::QmlTask retry();

    // QML-facing reads.
    Item currentOrInvalid() const;
    Item second() const;
    bool hasCurrent() const { return !_cards.isEmpty(); }
    int cardCount() const { return int(_cards.size()); }
    bool hasTotal() const { return _total.has_value(); }
    qint64 totalOrZero() const { return _total.value_or(0); }
    bool hasError() const { return _error.has_value(); }

signals:
    void modeChanged();
    void currentChanged();
    void secondChanged();
    void hasCurrentChanged();
    void cardCountChanged();
    void hasTotalChanged();
    void totalChanged();
    void loadingChanged();
    void hasErrorChanged();
    void errorChanged();

protected:
    void announceProperties() override;

private:
    struct Batch {
        QList<Item> items;
        bool hasMore = true;
        std::optional<qint64> total;
    };
    // What the screens were last told.
    struct Announced {
        Mode mode = Mode::Random;
        std::optional<qint64> current;
        std::optional<qint64> second;
        bool hasCurrent = false;
        int cardCount = 0;
        bool hasTotal = false;
        qint64 total = 0;
        bool loading = false;
        bool hasError = false;
        QString error;
    };
    QCoro::Task<void> _loadTotal();
    QCoro::Task<Batch> _fetch(Mode mode);
    void _remember(qint64 id);
    void _setError(std::optional<QString> error, QString message = {});
    // Starts fill() without waiting.
    void _startFilling();

    QuibApi* _api;
    QPointer<StashStore> _stash;
    Mode _mode = Mode::Random;
    QList<Item> _cards;
    QList<qint64> _recentIds;
    int _page = 1;
    bool _exhausted = false;
    std::optional<qint64> _total;
    bool _loading = false;
    std::optional<QString> _error;
    QString _errorMessage;
    // Bumped by every setMode, so a batch fetched for an earlier run of the deck
    // is recognised even when the mode has since switched back.
    quint64 _modeRun = 0;
    Announced _announced;
};

using DeckMode = DeckController::Mode;
