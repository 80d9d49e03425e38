#pragma once

#include "records/item.h"
#include "state/deck_controller.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class ScriptedApi;

// A deck controller on a scripted service, for Quick tests of the deck screen
// (TestEnv.deck). Random items come from the ids given to supplyRandom; without any,
// a refill fails with "no scripted reply".
class DeckFixture : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Reach it as TestEnv.deck")
    Q_PROPERTY(DeckController* deck READ deck NOTIFY deckChanged)
    Q_PROPERTY(int randomCalls READ randomCalls)
    Q_PROPERTY(int heldCount READ heldCount)

public:
    explicit DeckFixture(QObject* parent = nullptr);
    ~DeckFixture() override;

    DeckController* deck() const;
    int randomCalls() const;
    int heldCount() const;

    // A fresh service double and controller; the old ones go.
    Q_INVOKABLE void reset();
    Q_INVOKABLE Item item(qint64 id) const;
    // Puts these ids on top, the last given ending up first.
    Q_INVOKABLE void showItems(const QVariantList& ids);
    Q_INVOKABLE void supplyRandom(const QVariantList& ids);
    // The next random() fails with exactly this text.
    Q_INVOKABLE void failRandom(const QString& text);
    // Listing pages report this total; start() then reads it.
    Q_INVOKABLE void setTotal(qint64 total);
    Q_INVOKABLE void setHold(bool hold);
    Q_INVOKABLE void releaseAll();
    // The controller's start(), not waited for.
    Q_INVOKABLE void start();

signals:
    void deckChanged();

private:
    QPointer<ScriptedApi> _api;
    QPointer<DeckController> _deck;
};
