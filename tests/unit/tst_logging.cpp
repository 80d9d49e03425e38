#include "fake_platform.h"
#include "state/push_state.h"
#include "state/stash_store.h"
#include "util/logging.h"

#include <QCoroTask>
#include <QLoggingCategory>
#include <QTest>
#include <stdexcept>

namespace {
// Every line written while a Capture lives, as "<category>: <text>", by severity.
struct Line {
    QtMsgType type;
    QString text;
};
QList<Line> captured;
QtMessageHandler previous = nullptr;
void capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    captured.append({type, QString::fromLatin1(context.category) + QStringLiteral(": ") + text});
}
struct Capture {
    Capture()
    {
        captured.clear();
        previous = qInstallMessageHandler(capture);
    }
    ~Capture() { qInstallMessageHandler(previous); }
    QStringList warnings() const
    {
        QStringList out;
        for (const Line& line : std::as_const(captured))
            if (line.type == QtWarningMsg) out << line.text;
        return out;
    }
};

// A picker that breaks instead of showing anything (a portal that errs, a dialog
// that cannot be made).
class BrokenFileSelector : public FileSelector {
public:
    QCoro::Task<std::optional<QString>> pickImage() override
    {
        throw std::runtime_error("the chooser could not be shown");
        co_return std::nullopt;
    }
};

using Category = const QLoggingCategory& (*)();
} // namespace
Q_DECLARE_METATYPE(Category)

// What QUIB writes to the log when nobody asked for more: warnings for faults,
// nothing for ordinary use; and a fault caught and put aside still leaves its line.
class TestLogging : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { QLoggingCategory::setFilterRules(QString()); }

    void byDefaultOnlyWarningsPrint_data()
    {
        QTest::addColumn<Category>("category");
        QTest::addColumn<QString>("name");
        QTest::newRow("api") << Category(lcApi) << "quib.api";
        QTest::newRow("state") << Category(lcState) << "quib.state";
        QTest::newRow("links") << Category(lcLinks) << "quib.links";
        QTest::newRow("host") << Category(lcHost) << "quib.host";
        QTest::newRow("image") << Category(lcImage) << "quib.image";
    }
    void byDefaultOnlyWarningsPrint()
    {
        QFETCH(Category, category);
        QFETCH(QString, name);
        QVERIFY2(!qEnvironmentVariable("QT_LOGGING_RULES").contains(QLatin1String("quib")),
                 "run without rules for quib.*");
        const QLoggingCategory& area = category();
        QCOMPARE(QString::fromLatin1(area.categoryName()), name);
        QVERIFY(!area.isDebugEnabled());
        QVERIFY(!area.isInfoEnabled());
        QVERIFY(area.isWarningEnabled());
        QVERIFY(area.isCriticalEnabled());

        // The rules turn one area's debug lines on, and only that area's.
        QLoggingCategory::setFilterRules(name + QStringLiteral(".debug=true"));
        QVERIFY(area.isDebugEnabled());
        QCOMPARE(lcApi().isDebugEnabled(), name == QLatin1String("quib.api"));
        QCOMPARE(lcState().isDebugEnabled(), name == QLatin1String("quib.state"));
    }

    // A stored stash that no longer reads shows empty: one warning says why.
    void anUnreadableStashLeavesOneWarning()
    {
        FakePlatform platform;
        QCoro::waitFor(platform.settings.setStash(QStringLiteral("[{\"item\": 7}")));
        StashStore stash(QStringLiteral("https://quib.test"));
        Capture log;
        QCoro::waitFor(stash.load());
        QCOMPARE(stash.count(), 0);
        const QStringList warnings = log.warnings();
        QCOMPARE(warnings.size(), 1);
        QVERIFY2(warnings.first().startsWith(
                     QLatin1String("quib.state: the stored stash cannot be read")),
                 qPrintable(warnings.first()));
    }

    // A picker that breaks ends like a cancel for the user, with one warning.
    void aBrokenPickerLeavesOneWarning()
    {
        FakePlatform platform;
        BrokenFileSelector broken;
        Platform::registerFileSelector(&broken);
        PushState push;
        Capture log;
        QCoro::waitFor(push.pickAndUploadTask());
        QCOMPARE(log.warnings(),
                 QStringList{QStringLiteral(
                     "quib.state: choosing a picture failed: the chooser could not be shown")});
        QVERIFY(!push.busy());
        Platform::registerFileSelector(&platform.files);
    }
};

QTEST_GUILESS_MAIN(TestLogging)
#include "tst_logging.moc"
