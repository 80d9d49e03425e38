#include "image_file_selector.h"
#include "settings_file.h"

#include <QApplication>
#include <QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// The picker with the desktop's chooser (a fake desktop portal on a private
// session bus) and without one (Qt's dialog). The portal cases run in their own
// ctest entry, under dbus-run-session with the fake portal started first;
// elsewhere they are skipped.
class TestImageFileSelector : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;
    std::unique_ptr<SettingsFile> _settings;
    int _case = 0;

    // What the person at Qt's dialog saw and did.
    struct AtTheDialog {
        bool seen = false;
        QStringList filters;
        QString folder;
    };

    // The fake portal's folder; it was started before this program.
    static QString portalDir() { return qEnvironmentVariable("QUIB_FAKE_PORTAL_DIR"); }

    QString makeFolder(const QString& name)
    {
        const QString path = _dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    QString makeFile(const QString& path)
    {
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write("GIF89a");
        return path;
    }

    // Plays the person at Qt's dialog, should one open within five seconds: notes
    // what it shows, then chooses `file` in it. Stops when `scope` goes.
    static void chooseInQtDialog(QObject* scope, const QString& file, AtTheDialog* at)
    {
        auto* poll = new QTimer(scope);
        auto* deadline = new QElapsedTimer;
        deadline->start();
        QObject::connect(poll, &QTimer::destroyed, [deadline]() { delete deadline; });
        QObject::connect(poll, &QTimer::timeout, poll, [poll, deadline, file, at]() {
            QFileDialog* dialog = nullptr;
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* d = qobject_cast<QFileDialog*>(widget); d && d->isVisible()) dialog = d;
            }
            if (!dialog && deadline->elapsed() < 5000) return;
            poll->stop();
            if (!dialog) return;
            at->seen = true;
            at->filters = dialog->nameFilters();
            at->folder = dialog->directory().absolutePath();
            // Typed into the name field: selectFile() leaves a focused field alone.
            if (auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(QFileInfo(file).fileName());
            QMetaObject::invokeMethod(dialog, "accept"); // a slot, protected in C++
        });
        poll->start(50);
    }

    // The pick, waited for at most `ms`; none when it had not ended by then.
    static std::optional<std::optional<QString>> pickWithin(ImageFileSelector& selector, int ms)
    {
        auto result = std::make_shared<std::optional<std::optional<QString>>>();
        selector.pickImage().then([result](std::optional<QString> path) { *result = path; });
        QDeadlineTimer deadline(ms);
        while (!result->has_value() && !deadline.hasExpired())
            QTest::qWait(20);
        return *result;
    }

private slots:
    void init()
    {
        // A fresh settings file for every case.
        _settings = std::make_unique<SettingsFile>(
            _dir.filePath(QStringLiteral("settings-%1.ini").arg(++_case)), nullptr);
    }

    void portalChooser_data()
    {
        QTest::addColumn<QString>("answer"); // what the portal's chooser answers
        QTest::addColumn<bool>("picked");
        QTest::addColumn<bool>("qtDialog");
        QTest::newRow("a file chosen") << QStringLiteral("file") << true << false;
        QTest::newRow("cancelled: no dialog after it") << QStringLiteral("-") << false << false;
        QTest::newRow("portal without a chooser: Qt's dialog instead")
            << QStringLiteral("!error") << true << true;
    }

    void portalChooser()
    {
        if (portalDir().isEmpty()) QSKIP("runs in the portal entry, with the fake portal");
        QFETCH(QString, answer);
        QFETCH(bool, picked);
        QFETCH(bool, qtDialog);
        const QString lastFolder = makeFolder(QStringLiteral("last"));
        // Qt's dialog is given a file in the folder it shows, as a person clicks one.
        const QString chosen =
            makeFile((qtDialog ? lastFolder : makeFolder(QStringLiteral("elsewhere"))) + "/ok.gif");
        _settings->setLastPickFolder(lastFolder);
        const QString log = portalDir() + QStringLiteral("/calls.log");
        QFile::remove(log);
        QFile answerFile(portalDir() + QStringLiteral("/answer"));
        QVERIFY(answerFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        answerFile.write((answer == QLatin1String("file") ? chosen : answer).toUtf8());
        answerFile.close();

        ImageFileSelector selector(_settings.get());
        QSignalSpy open(&selector, &ImageFileSelector::openChanged);
        AtTheDialog at;
        QObject scope;
        chooseInQtDialog(&scope, chosen, &at);
        const std::optional<QString> result = QCoro::waitFor(selector.pickImage());

        // The portal was asked for one image, from the last folder.
        QFile calls(log);
        QVERIFY2(calls.open(QIODevice::ReadOnly), "the portal was never asked");
        const QList<QByteArray> lines = calls.readAll().trimmed().split('\n');
        QCOMPARE(lines.size(), 1);
        const QJsonObject call = QJsonDocument::fromJson(lines.first()).object();
        QCOMPARE(call.value(QStringLiteral("title")).toString(), QStringLiteral("CHOOSE AN IMAGE"));
        QCOMPARE(call.value(QStringLiteral("current_folder")).toString(), lastFolder);
        QCOMPARE(call.value(QStringLiteral("multiple")).toBool(), false);
        const QJsonArray filters = call.value(QStringLiteral("filters")).toArray();
        QCOMPARE(filters.size(), 1);
        QStringList patterns;
        for (const QJsonValue& pattern : filters.at(0).toArray().at(1).toArray())
            patterns.append(pattern.toArray().at(1).toString());
        QCOMPARE(patterns, (QStringList{"*.gif", "*.png", "*.jpg", "*.jpeg", "*.webp"}));

        QCOMPARE(at.seen, qtDialog);
        if (qtDialog) QCOMPARE(at.folder, lastFolder);
        // Held open once while choosing, released after.
        QCOMPARE(open.size(), 2);
        QCOMPARE(open.at(0).at(0).toBool(), true);
        QCOMPARE(open.at(1).at(0).toBool(), false);

        QCOMPARE(result.has_value(), picked);
        const QString remembered = _settings->lastPickFolder();
        if (picked) {
            QCOMPARE(*result, chosen);
            QCOMPARE(remembered, QFileInfo(chosen).absolutePath());
        } else {
            QCOMPARE(remembered, lastFolder);
        }
    }

    // A portal that takes the call and shows no chooser, or never answers the call:
    // the pick moves on to Qt's dialog within the selector's patience, the portal's
    // request is closed, and the next pick goes straight to Qt's dialog.
    void aSilentPortalIsLeftForQtsDialog_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("focusAway");
        QTest::newRow("no chooser shows") << QStringLiteral("!hang") << false;
        QTest::newRow("the call is never answered") << QStringLiteral("!stall") << false;
        // The focus goes to another program and comes back while the portal
        // stays silent: that is no chooser either.
        QTest::newRow("no chooser shows, the focus leaves and comes back")
            << QStringLiteral("!hang") << true;
    }
    void aSilentPortalIsLeftForQtsDialog()
    {
        if (portalDir().isEmpty()) QSKIP("runs in the portal entry, with the fake portal");
        QFETCH(QString, answer);
        QFETCH(bool, focusAway);
        const QString folder = makeFolder(QStringLiteral("silent"));
        _settings->setLastPickFolder(folder);
        const QString log = portalDir() + QStringLiteral("/calls.log");
        const QString closed = portalDir() + QStringLiteral("/closed.log");
        QFile::remove(log);
        QFile::remove(closed);
        QFile answerFile(portalDir() + QStringLiteral("/answer"));
        QVERIFY(answerFile.open(QIODevice::WriteOnly | QIODevice::Truncate));
        answerFile.write(answer.toUtf8());
        answerFile.close();

        ImageFileSelector selector(_settings.get());
        selector.setPortalPatience(2000);
        for (const QString& name : {QStringLiteral("first.gif"), QStringLiteral("second.gif")}) {
            const QString file = makeFile(folder + QLatin1Char('/') + name);
            AtTheDialog at;
            QObject scope;
            chooseInQtDialog(&scope, file, &at);
            if (focusAway && name == QLatin1String("first.gif")) {
                // As the window system tells it: another program active, then ours.
                QTimer::singleShot(300, &scope, [] {
                    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
                });
                QTimer::singleShot(800, &scope, [] {
                    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
                });
            }
            const auto picked = pickWithin(selector, 15000);
            QVERIFY2(picked, "the pick never ended");
            QVERIFY2(at.seen, "no Qt dialog after the silent portal");
            QCOMPARE(picked->value_or(QString()), file);
            QVERIFY(!selector.isOpen());
        }
        QFile calls(log);
        QVERIFY(calls.open(QIODevice::ReadOnly));
        QCOMPARE(calls.readAll().count('\n'), 1); // asked once, not on the second pick
        if (answer == QLatin1String("!hang")) QTRY_VERIFY(QFile::exists(closed));
    }

    void withoutADesktopChooserQtsDialogOpens()
    {
        if (!portalDir().isEmpty()) QSKIP("the portal entry has a desktop chooser");
        const QString lastFolder = makeFolder(QStringLiteral("pictures"));
        const QString file = makeFile(lastFolder + "/ok.png");
        _settings->setLastPickFolder(lastFolder);

        ImageFileSelector selector(_settings.get());
        AtTheDialog at;
        QObject scope;
        chooseInQtDialog(&scope, file, &at);
        const std::optional<QString> picked = QCoro::waitFor(selector.pickImage());
        QVERIFY2(at.seen, "no visible Qt file dialog");
        QCOMPARE(at.folder, lastFolder);
        QCOMPARE(at.filters,
                 QStringList{QStringLiteral("Images (*.gif *.png *.jpg *.jpeg *.webp)")});
        QCOMPARE(picked.value_or(QString()), file);
    }
};

QTEST_MAIN(TestImageFileSelector)
#include "tst_image_file_selector.moc"
