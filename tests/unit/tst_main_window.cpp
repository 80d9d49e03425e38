#include "fake_platform.h"
#include "main_window.h"
#include "root/navigator.h"
#include "root/quib_app.h"
#include "scripted_api.h"
#include "settings_file.h"
#include "state/stash_store.h"

#include <QCoroTask>
#include <QQuickItem>
#include <QRawFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Escape puts the panel away only when nothing is open over the tabs; the window
// learns what the root view shows over them from the navigator.
// An ordinary window (not the tray's panel) over a settings file of its own.
struct OrdinaryWindow {
    FakePlatform platform;
    QTemporaryDir dir;
    SettingsFile settings{dir.filePath(QStringLiteral("window.ini")), nullptr};
    MainWindow window{nullptr, false, &settings};
};

class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    // The panel has one size, its smallest and largest the same, so a tiling compositor
    // floats it; a saved size (the whole screen, when a tiling compositor had the
    // ordinary window) does not change it. An ordinary window takes the saved size and
    // resizes down to its minimum.
    void thePanelKeepsItsSize_data()
    {
        QTest::addColumn<bool>("panel");
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QSize>("size");
        QTest::newRow("panel") << true << QRect() << QSize(420, 760);
        QTest::newRow("panel, frame saved") << true << QRect(0, 0, 1276, 796) << QSize(420, 760);
        QTest::newRow("window") << false << QRect() << QSize(420, 760);
        QTest::newRow("window, frame saved") << false << QRect(10, 10, 500, 900) << QSize(500, 900);
    }
    void thePanelKeepsItsSize()
    {
        QFETCH(bool, panel);
        QFETCH(QRect, saved);
        QFETCH(QSize, size);
        FakePlatform platform;
        QTemporaryDir dir;
        SettingsFile settings(dir.filePath(QStringLiteral("window.ini")), nullptr);
        if (saved.isValid()) settings.setWindowFrame(saved);
        MainWindow window(nullptr, panel, &settings);
        QCOMPARE(window.size(), size);
        if (panel) {
            QCOMPARE(window.minimumSize(), size);
            QCOMPARE(window.maximumSize(), size);
        } else {
            QCOMPARE(window.minimumSize(), QSize(360, 680));
            QVERIFY(window.maximumSize().width() > 10000);
        }
    }

    // Every character the first screen shows is in the face its text asks for: one
    // that is not loads a fallback face (from the system's fonts) for the whole
    // session, in memory and start-up time.
    void theFirstScreenNeedsNoFallbackFace()
    {
        OrdinaryWindow shown;
        MainWindow& window = shown.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList missing;
        int texts = 0;
        for (QQuickItem* item : window.rootObject()->findChildren<QQuickItem*>()) {
            if (!item->inherits("QQuickText") || !item->isVisible()) continue;
            ++texts;
            const QString text = item->property("text").toString();
            const QRawFont face = QRawFont::fromFont(item->property("font").value<QFont>());
            for (const char32_t c : text.toUcs4()) {
                if (!QChar::isSpace(c) && !face.supportsCharacter(c))
                    missing << QStringLiteral("U+%1 in \"%2\" (%3)")
                                   .arg(uint(c), 4, 16, QLatin1Char('0'))
                                   .arg(text, face.familyName());
            }
        }
        QVERIFY(texts > 5);
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(QStringLiteral("; "))));
    }

    // What is open over the tabs takes the first Escape: the root view's page and
    // sheet through the navigator, a screen's own dialog by taking the key itself.
    void escapeClosesWhatIsOpenBeforeThePanel_data()
    {
        QTest::addColumn<QString>("open");
        QTest::newRow("item screen") << "page";
        QTest::newRow("action sheet") << "sheet";
        QTest::newRow("stash's clear dialog") << "dialog";
    }
    void escapeClosesWhatIsOpenBeforeThePanel()
    {
        QFETCH(QString, open);
        OrdinaryWindow shown;
        MainWindow& window = shown.window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy dismissed(&window, &MainWindow::dismissRequested);
        QuibApp* app = window.app();
        QCoro::waitFor(app->stash()->addTask(ScriptedApi::makeItem(7)));

        Navigator* navigator = app->navigator();
        QVERIFY(!navigator->openOverTabs());
        QPointer<QObject> dialog;
        if (open == u"page") {
            navigator->openItem(app->stash(), 0, false, true);
        } else if (open == u"sheet") {
            navigator->showActions(ScriptedApi::makeItem(7));
        } else {
            app->setTab(int(QuibTab::Stash));
            QObject* screen = nullptr;
            QTRY_VERIFY(
                (screen = window.rootObject()->findChild<QObject*>(QStringLiteral("stashScreen"))));
            QVariant made;
            QVERIFY(
                QMetaObject::invokeMethod(screen, "_confirmClear", Q_RETURN_ARG(QVariant, made)));
            dialog = made.value<QObject*>();
            QVERIFY(dialog);
            QTRY_VERIFY(dialog->property("opened").toBool());
        }
        if (open != u"dialog") QTRY_VERIFY(navigator->openOverTabs());
        if (open == u"page") {
            // With the focus off the page, Escape reaches the window untaken: the page
            // is still open, so the panel stays. The focus then goes back to the page.
            auto* stack = window.rootObject()->findChild<QQuickItem*>(QStringLiteral("pageStack"));
            QVERIFY(stack);
            stack->setFocus(false);
            QVERIFY(!stack->hasActiveFocus());
            QTest::keyClick(&window, Qt::Key_Escape);
            QCOMPARE(dismissed.size(), 0);
            QVERIFY(navigator->openOverTabs());
            stack->property("currentItem").value<QQuickItem*>()->forceActiveFocus();
        }

        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!navigator->openOverTabs());
        if (dialog) QTRY_VERIFY(!dialog || !dialog->property("visible").toBool());
        QCOMPARE(dismissed.size(), 0);
        QCOMPARE(app->stash()->count(), 1);
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(dismissed.size(), 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
