#include "loopback_server.h"
#include "util/reply_wait.h"

#include <QCoroTask>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>
#include <QtTest>

using namespace std::chrono_literals;

// Waiting for a reply with a deadline, against a real server on loopback.
class TstReplyWait : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        _server.on(QStringLiteral("GET"), QStringLiteral("/now"),
                   LoopbackServer::Reply{200, "now"});
        _server.on(QStringLiteral("GET"), QStringLiteral("/late"),
                   LoopbackServer::Reply{200, "late", "text/plain", 3000});
    }

    void deadline_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("limitMs");
        QTest::addColumn<bool>("inTime");
        QTest::newRow("answered in time") << "/now" << 5000 << true;
        QTest::newRow("no limit") << "/now" << -1 << true;
        QTest::newRow("past the deadline: aborted") << "/late" << 100 << false;
    }
    void deadline()
    {
        QFETCH(QString, path);
        QFETCH(int, limitMs);
        QFETCH(bool, inTime);
        QNetworkAccessManager manager;
        QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(_server.baseUrl() + path)));
        const bool finished =
            QCoro::waitFor(Async::finishedWithin(reply, std::chrono::milliseconds(limitMs)));
        QCOMPARE(finished, inTime);
        QVERIFY(reply->isFinished());
        if (inTime) {
            QCOMPARE(reply->error(), QNetworkReply::NoError);
            QVERIFY(!reply->readAll().isEmpty());
        } else {
            QCOMPARE(reply->error(), QNetworkReply::OperationCanceledError);
        }
        delete reply;
    }

    // The reply ends while the window's thread is busy past the deadline, so its
    // end and the deadline are due in the same pass of the event loop: the wait
    // ends once, with either answer, and whatever is still queued for it finds
    // nothing gone.
    void endAtTheDeadline()
    {
        QNetworkAccessManager manager;
        for (int round = 0; round < 20; ++round) {
            QNetworkReply* reply =
                manager.get(QNetworkRequest(QUrl(_server.baseUrl() + QStringLiteral("/now"))));
            QCoro::Task<bool> wait = Async::finishedWithin(reply, 5ms);
            QThread::msleep(round % 2 ? 60 : 30);
            const bool finished = QCoro::waitFor(std::move(wait));
            QVERIFY(reply->isFinished());
            QCOMPARE(finished, reply->error() == QNetworkReply::NoError);
            // Whatever the loop still holds for the finished wait runs now.
            QTest::qWait(20);
            delete reply;
        }
    }

private:
    LoopbackServer _server;
};

QTEST_GUILESS_MAIN(TstReplyWait)
#include "tst_reply_wait.moc"
