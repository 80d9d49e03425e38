#pragma once

#include "deck_fixture.h"
#include "root/quib_app.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class FakeHaptics;
class QJSEngine;
class QQmlEngine;

// What a Quick test reaches besides the app's own module, as one typed singleton of
// the test-only module QuibTest (no context properties, so the linter checks the
// tests too): the application root, a deck on a scripted service, and how often the
// haptics double was asked to buzz.
class TestEnv : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QuibApp* app READ app CONSTANT)
    Q_PROPERTY(DeckFixture* deck READ deck CONSTANT)
    Q_PROPERTY(int hapticCount READ hapticCount)

public:
    TestEnv(QuibApp* app, FakeHaptics* haptics, QObject* parent = nullptr);

    QuibApp* app() const { return _app; }
    DeckFixture* deck() const { return _deck; }
    int hapticCount() const;

    // The one the tests' engine is given; made by the runner's setup.
    static TestEnv* create(QQmlEngine* engine, QJSEngine* scriptEngine);
    static void setInstance(TestEnv* env);

private:
    QPointer<QuibApp> _app;
    FakeHaptics* _haptics;
    DeckFixture* _deck;
};
