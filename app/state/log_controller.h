#pragma once

#include "state/item_feed.h"

#include <QSet>
#include <optional>

class QuibApi;

// The service's whole log, newest first, fetched 30 at a time as the user scrolls.
class LogController : public ItemFeed {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application root")
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY isEmptyChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool hasError READ hasError NOTIFY hasErrorChanged)
    Q_PROPERTY(QString error READ errorMessage NOTIFY hasErrorChanged)
    Q_PROPERTY(bool hasTotal READ hasTotal NOTIFY hasTotalChanged)
    Q_PROPERTY(qint64 total READ totalOrZero NOTIFY totalChanged)

public:
    static constexpr int pageSize = 30;

    explicit LogController(QuibApi* api, QObject* parent = nullptr);

    bool hasMore() const override { return _hasMore; }
    QCoro::Task<void> loadMoreTask() override;
    QCoro::Task<void> refreshTask();
    // For QML: refreshTask(), which never rejects; a failure stays in `error`.
    Q_INVOKABLE QCoro::QmlTask refresh();

    bool isEmpty() const { return _model.count() == 0; }
    bool loading() const { return _loading; }
    std::optional<QString> error() const { return _error; }
    bool hasError() const { return _error.has_value(); }
    // The failure as the log tab words it; empty when clear.
    QString errorMessage() const;
    std::optional<qint64> total() const { return _total; }
    bool hasTotal() const { return _total.has_value(); }
    qint64 totalOrZero() const { return _total.value_or(0); }

signals:
    void isEmptyChanged();
    void loadingChanged();
    void hasErrorChanged();
    void hasTotalChanged();
    void totalChanged();

protected:
    void announceProperties() override;

private:
    struct Announced {
        bool isEmpty = true;
        bool hasMore = true;
        bool loading = false;
        bool hasError = false;
        bool hasTotal = false;
        qint64 total = 0;
    };

    QuibApi* _api;
    QSet<qint64> _ids; // of the model's rows
    int _page = 1;
    bool _hasMore = true;
    bool _loading = false;
    std::optional<QString> _error;
    std::optional<qint64> _total;
    // Bumped by refresh; a page request remembers it to recognise a stale reply.
    quint64 _generation = 0;
    Announced _announced;
};
