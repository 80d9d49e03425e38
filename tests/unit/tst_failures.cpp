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
};

QTEST_GUILESS_MAIN(TestFailures)
#include "tst_failures.moc"
