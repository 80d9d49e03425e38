#include "fake_platform.h"
#include "root/quib_app.h"
#include "api/service_config.h"
#include "test_env.h"

#include <QQmlEngine>
#include <QtQuickTest>

// Every Quick test gets a root wired to platform doubles, reached through the
// QuibTest module's TestEnv. QUIB_TEST_SERVICE points the service client somewhere
// real; by default it aims at a closed loopback port.
class Setup : public QObject {
    Q_OBJECT
public slots:
    void applicationAvailable()
    {
        const QString service =
            qEnvironmentVariable("QUIB_TEST_SERVICE", QStringLiteral("http://127.0.0.1:9"));
        ServiceConfig::setCurrent(ServiceConfig::fromSetting(service));
        _platform = new FakePlatform(this);
        _app = new QuibApp(this);
        TestEnv::setInstance(new TestEnv(_app, &_platform->haptics, this));
    }
    void qmlEngineAvailable(QQmlEngine* engine) { QuibApp::initQml(engine); }

private:
    FakePlatform* _platform = nullptr;
    QuibApp* _app = nullptr;
};

QUICK_TEST_MAIN_WITH_SETUP(quib, Setup)

#include "main.moc"
