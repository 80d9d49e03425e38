#pragma once

#include "api/quib_api.h"

#include <QList>
#include <QSet>
#include <QStringList>
#include <exception>
#include <functional>
#include <variant>

// A QuibApi whose answers a test scripts, for controller and screen tests that need
// no network. Nothing here touches the HTTP client.
//
// Answers. Each of list/random/item takes its answer, at the moment it answers, from
// the front of its queue (queueList, queueRandom, queueItem, or the *Failure forms);
// when that queue is empty it asks its handler (onList, onRandom); with no
// handler either it fails with NetworkFailure("no scripted reply"). A handler may
// throw to fail the call.
//
// Holding. While `hold` is true every new call is parked before it answers; the
// test lets parked calls go, oldest first, with releaseNext() or releaseAll(). The
// answer is taken when the call is let go, so a test may queue it after the call was
// made. Calls made while `hold` is false answer at once (synchronously inside the
// caller's co_await). submit and upload are not scripted: they always fail (pushes
// have their own double, ScriptedPushApi).
//
// Records. `calls` lists every call in order as text: "list 2 10", "random",
// "item 42", "submit <url>", "upload <n bytes>", "close". listCalls/itemCalls hold
// the arguments; `closed` tells whether close() ran, and onClose runs inside it.
class ScriptedApi : public QuibApi {
    Q_OBJECT
public:
    struct ListCall {
        int page;
        int perPage;
        bool operator==(const ListCall& o) const { return page == o.page && perPage == o.perPage; }
    };
    template <typename T> using Answer = std::variant<T, std::exception_ptr>;

    explicit ScriptedApi(QObject* parent = nullptr);

    // An item with the given id and the service's usual addresses for it.
    static Item makeItem(qint64 id, const QString& url = {});
    // A listing page of items with these ids.
    static ItemPage makePage(const QList<qint64>& ids, bool hasMore,
                             std::optional<qint64> total = std::nullopt);

    void queueList(const ItemPage& page) { listQueue.append(page); }
    void queueRandom(const Item& item) { randomQueue.append(item); }
    void queueItem(const Item& item) { itemQueue.append(item); }
    void queueListFailure(std::exception_ptr failure) { listQueue.append(failure); }
    void queueRandomFailure(std::exception_ptr failure) { randomQueue.append(failure); }
    void queueItemFailure(std::exception_ptr failure) { itemQueue.append(failure); }

    QCoro::Task<ItemPage> list(int page, int perPage) override;
    QCoro::Task<Item> random() override;
    QCoro::Task<Item> item(qint64 id) override;
    QCoro::Task<std::optional<Item>> submit(QString url) override;
    QCoro::Task<std::optional<Item>> upload(QByteArray bytes) override;
    void close() override;

    // Parked calls, oldest first. Releasing lets the calls answer and runs the event
    // loop a little, so that what their answers set off has happened on return.
    int heldCount() const { return int(_held.size()); }
    void releaseNext();
    void releaseAll();
    static void settle();

    QList<Answer<ItemPage>> listQueue;
    QList<Answer<Item>> randomQueue;
    QList<Answer<Item>> itemQueue;
    std::function<ItemPage(int page, int perPage)> onList;
    std::function<Item()> onRandom;
    std::function<void()> onClose;

    bool hold = false;

    QStringList calls;
    QList<ListCall> listCalls;
    QList<qint64> itemCalls;
    int randomCalls = 0;
    bool closed = false;

signals:
    void _letGo();

private:
    // Waits while parked; returns at once otherwise.
    QCoro::Task<void> _wait();

    quint64 _nextTicket = 0;
    QList<quint64> _held;
    QSet<quint64> _released;
};
