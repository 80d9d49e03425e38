/*
 * Turns one setting string per data row into a ServiceConfig and compares the base URL, host and
 * upper-case host that come out of it.
 */
#include "api/service_config.h"

#include <QtTest>

class TestServiceConfig : public QObject {
    Q_OBJECT
private slots:
    void setting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("upperHost");
        QTest::newRow("unset") << "" << "https://quib.app" << "quib.app" << "QUIB.APP";
        QTest::newRow("host name") << "example.org" << "https://example.org" << "example.org" << "EXAMPLE.ORG";
        // A full URL keeps its own scheme; the port shows in upperHost() but is left out of
        // host().
        QTest::newRow("loopback url") << "http://127.0.0.1:8787" << "http://127.0.0.1:8787" << "127.0.0.1"
                                      << "127.0.0.1:8787";
        // The slash is dropped and the host lowered, so Host.Example becomes host.example.
        QTest::newRow("trailing slash") << "https://Host.Example/" << "https://host.example" << "host.example"
                                        << "HOST.EXAMPLE";
    }
    void setting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, baseUrl);
        QFETCH(QString, host);
        QFETCH(QString, upperHost);
        const ServiceConfig config = ServiceConfig::fromSetting(setting);
        QCOMPARE(config.baseUrl(), baseUrl);
        QCOMPARE(config.host(), host);
        QCOMPARE(config.upperHost(), upperHost);
    }
};

QTEST_GUILESS_MAIN(TestServiceConfig)
#include "tst_service_config.moc"
