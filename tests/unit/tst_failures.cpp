#include "api/api_exception.h"
#include "api/service_config.h"
#include "records/failure.h"
#include "state/user_failure.h"
#include "util/async.h"
#include "util/logging.h"

#include <QtTest>

namespace {
using Make = std::function<std::exception_ptr()>;

QStringList warnings;
QtMessageHandler previousHandler = nullptr;
void recordWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtWarningMsg)
        warnings << QString::fromLatin1(context.category) + QStringLiteral(": ") + text;
}

QCoro::Task<void> failing()
{
    throw TimeoutFailure(QStringLiteral("GET /api/bot"));
    co_return;
}
QCoro::Task<void> succeeding()
{
    co_return;
}
} // namespace

Q_DECLARE_METATYPE(Make)
Q_DECLARE_METATYPE(FailureShownOn)

// How failures reach the user (one function, by kind and place) or, when nobody
// waits for them, the log.
class TestFailures : public QObject {
    Q_OBJECT
private slots:
    void userText_data()
    {
        QTest::addColumn<Make>("failure");
        QTest::addColumn<FailureShownOn>("where");
        QTest::addColumn<QString>("text");
        const Make refused = [] {
            return std::make_exception_ptr(
                ApiException(422, QStringLiteral("That URL is not an image.")));
        };
        const Make timedOut = [] {
            return std::make_exception_ptr(TimeoutFailure(QStringLiteral("GET /api/bot")));
        };
        const Make unreachable = [] {
            return std::make_exception_ptr(NetworkFailure(QStringLiteral("Connection refused")));
        };
        const Make wrongShape = [] {
            return std::make_exception_ptr(TypeFailure(QStringLiteral("no id")));
        };
        const Make longText = [] {
            return std::make_exception_ptr(NetworkFailure(QString(121, QLatin1Char('x'))));
        };
        const Make notOurs = [] { return std::make_exception_ptr(7); };
        const QString host = QStringLiteral("COULD NOT REACH QUIB.TEST");

        QTest::newRow("push: refused")
            << refused << FailureShownOn::push << "THAT URL IS NOT AN IMAGE.";
        QTest::newRow("push: timed out") << timedOut << FailureShownOn::push << host;
        QTest::newRow("push: no connection") << unreachable << FailureShownOn::push << host;
        QTest::newRow("push: wrong shape") << wrongShape << FailureShownOn::push << host;
        QTest::newRow("push: anything else") << notOurs << FailureShownOn::push << host;
        QTest::newRow("deck: refused")
            << refused << FailureShownOn::deck << "APIEXCEPTION(422): THAT URL IS NOT AN IMAGE.";
        QTest::newRow("deck: timed out")
            << timedOut << FailureShownOn::deck << "GET /API/BOT TIMED OUT";
        QTest::newRow("deck: no connection")
            << unreachable << FailureShownOn::deck << "CONNECTION REFUSED";
        QTest::newRow("deck: wrong shape")
            << wrongShape << FailureShownOn::deck << "BAD REPLY: NO ID";
        QTest::newRow("deck: too long to read") << longText << FailureShownOn::deck << host;
        QTest::newRow("log: any failure") << refused << FailureShownOn::log << "COULD NOT LOAD";
        QTest::newRow("link: any failure")
            << unreachable << FailureShownOn::link << "NO SUCH IMAGE  #404";
    }
    void userText()
    {
        QFETCH(Make, failure);
        QFETCH(FailureShownOn, where);
        QFETCH(QString, text);
        QCOMPARE(userFailureText(failure(), where,
                                 ServiceConfig::fromSetting(QStringLiteral("https://quib.test")),
                                 404),
                 text);
    }

    // A task nobody waits for that fails leaves one line in its area's log and goes
    // no further; one that succeeds leaves none.
    void detachedFailureIsLoggedOnce()
    {
        warnings.clear();
        previousHandler = qInstallMessageHandler(recordWarnings);
        Async::detach(failing(), lcState, "refilling the deck");
        Async::detach(succeeding(), lcApi, "reading the total");
        qInstallMessageHandler(previousHandler);
        QCOMPARE(warnings,
                 QStringList{"quib.state: refilling the deck failed: GET /api/bot timed out"});
    }

    // A worker's answer is handed over from the event loop, even when the work was
    // done before anyone waited for it: a picture that failed at once had told its
    // item so within the call that asked for it, and the item, not ready for that,
    // read the picture it had just let go. The work's failure comes with it.
    void aWorkersAnswerComesFromTheEventLoop_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("a value") << false;
        QTest::newRow("a failure") << true;
    }

    void aWorkersAnswerComesFromTheEventLoop()
    {
        QFETCH(bool, fails);
        QFuture<int> done = fails ? QtFuture::makeExceptionalFuture<int>(
                                        std::make_exception_ptr(std::runtime_error("no room")))
                                  : QtFuture::makeReadyFuture(7);
        QString heard;
        auto wait = [&heard](QFuture<int> future) -> QCoro::Task<void> {
            try {
                heard = QString::number(co_await Async::afterLoop(future));
            } catch (const std::runtime_error& e) {
                heard = QString::fromUtf8(e.what());
            }
        };
        Async::detach(wait(done), lcState, "waiting for a worker");
        QVERIFY2(heard.isEmpty(), qPrintable("answered within the call: " + heard));
        QTRY_COMPARE(heard, fails ? QStringLiteral("no room") : QStringLiteral("7"));

        if (!fails) return;
        // Work that fails on a worker fails where it is awaited.
        heard.clear();
        auto run = [&heard]() -> QCoro::Task<void> {
            try {
                co_await Async::onWorker(QThreadPool::globalInstance(),
                                         [] { throw std::runtime_error("worker"); });
            } catch (...) {
                heard = QStringLiteral("failed");
            }
        };
        Async::detach(run(), lcState, "a failing worker");
        QTRY_COMPARE(heard, QStringLiteral("failed"));
    }
};

QTEST_GUILESS_MAIN(TestFailures)
#include "tst_failures.moc"
