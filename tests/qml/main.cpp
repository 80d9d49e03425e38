#include "deck_fixture.h"
#include "fake_platform.h"
#include "root/quib_app.h"
#include "api/service_config.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QtQuickTest>

// Every Quick test gets a root wired to platform doubles. QUIB_TEST_SERVICE points
// the service client somewhere real; by default it aims at a closed loopback port.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        const QString service = qEnvironmentVariable("QUIB_TEST_SERVICE", QStringLiteral("http://127.0.0.1:9"));
        ServiceConfig::setCurrent(ServiceConfig::fromSetting(service));
        _platform = new FakePlatform(this);
        _app = new QuibApp(this);
    }
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        QuibApp::initQml(engine);
        engine->rootContext()->setContextProperty(QStringLiteral("testApp"), _app);
        engine->rootContext()->setContextProperty(QStringLiteral("testClipboard"), &_platform->clipboard);
        engine->rootContext()->setContextProperty(QStringLiteral("testHaptics"), &_platform->haptics);
        engine->rootContext()->setContextProperty(QStringLiteral("testFiles"), &_platform->files);
        engine->rootContext()->setContextProperty(QStringLiteral("testDeck"), new DeckFixture(engine));
    }

private:
    FakePlatform* _platform = nullptr;
    QuibApp* _app = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(quib, Setup)

#include "main.moc"
