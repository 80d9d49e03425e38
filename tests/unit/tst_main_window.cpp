#include "fake_platform.h"
#include "main_window.h"
#include "navigator.h"
#include "quib_app.h"
#include "scripted_api.h"
#include "state/stash_store.h"

#include <QCoroTask>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

// Escape puts the panel away only when nothing is open over the tabs; the window
// learns of pages from the navigator and sees sheets in its own overlay.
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
        QSettings settings(dir.filePath(QStringLiteral("window.ini")), QSettings::IniFormat);
        if (saved.isValid()) settings.setValue(QStringLiteral("QUIBMainWindow/frame"), saved);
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

    void escapeClosesWhatIsOpenBeforeThePanel_data()
    {
        QTest::addColumn<bool>("page");
        QTest::newRow("item screen") << true;
        QTest::newRow("action sheet") << false;
    }
    void escapeClosesWhatIsOpenBeforeThePanel()
    {
        QFETCH(bool, page);
        FakePlatform platform;
        QTemporaryDir dir;
        QSettings settings(dir.filePath(QStringLiteral("window.ini")), QSettings::IniFormat);
        MainWindow window(nullptr, false, &settings);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy dismissed(&window, &MainWindow::dismissRequested);
        QuibApp* app = window.app();
        QCoro::waitFor(app->stash()->add(ScriptedApi::makeItem(7)));

        QVERIFY(!window.somethingOpenOverTabs());
        if (page)
            app->navigator()->openItem(app->stash(), 0, false, true);
        else
            app->navigator()->showActions(ScriptedApi::makeItem(7));
        QTRY_VERIFY(window.somethingOpenOverTabs());
        QCOMPARE(app->navigator()->pagesOpen(), page);

        QTest::keyClick(&window, Qt::Key_Escape);
        QTRY_VERIFY(!window.somethingOpenOverTabs());
        QCOMPARE(dismissed.size(), 0);
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(dismissed.size(), 1);
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_main_window.moc"
