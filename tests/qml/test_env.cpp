#include "test_env.h"

#include "deck_fixture.h"
#include "fake_platform.h"

#include <QJSEngine>

namespace {
QPointer<TestEnv> instance;
}

TestEnv::TestEnv(QuibApp* app, FakeHaptics* haptics, QObject* parent)
    : QObject(parent), _app(app), _haptics(haptics), _deck(new DeckFixture(this))
{
}

int TestEnv::hapticCount() const
{
    return _haptics ? _haptics->count : 0;
}

TestEnv* TestEnv::create(QQmlEngine*, QJSEngine*)
{
    // Owned by the runner's setup, not by the engine that asks for it.
    if (instance) QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

void TestEnv::setInstance(TestEnv* env)
{
    instance = env;
}
