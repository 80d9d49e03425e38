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
