#include "app_delegate.h"
#include "window_placement.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

namespace {

// The delegate with the tray and the application's activation under the test's control.
class ScriptedDelegate : public AppDelegate {
public:
    using AppDelegate::AppDelegate;
    QRect icon;
    QPoint pointer;
    bool active = true;

protected:
    QRect statusItemGeometry() const override { return icon; }
    bool applicationIsActive() const override { return active; }
    QPoint pointerPosition() const override { return pointer; }
};

} // namespace

class TestAppDelegate : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QWindow> _window;
    QRect _screen;

    QRect wholeScreen() const { return QGuiApplication::primaryScreen()->geometry(); }
    WindowSizes windowSize() const
    {
        return {_window->frameGeometry().size(), _window->frameGeometry().size()};
    }
    QPoint underIcon(const QRect& icon) const
    {
        return placeUnderStatusItem(icon, _screen, wholeScreen(), windowSize())->topLeft();
    }
    QPoint atPointer(const QPoint& pointer) const
    {
        return placeAtPointer(pointer, _screen, wholeScreen(), windowSize())->topLeft();
    }

private slots:
    void init()
    {
        _window = std::make_unique<QWindow>();
        _window->resize(360, 400);
        _window->setFramePosition(QPoint(5, 5));
        _screen = QGuiApplication::primaryScreen()->availableGeometry();
    }
    void cleanup() { _window.reset(); }

    void plainClickTogglesTheWindowUnderTheIcon()
    {
        ScriptedDelegate delegate(_window.get());
        delegate.icon = QRect(_screen.x() + 300, _screen.y(), 22, 22);

        const QPoint expected = underIcon(delegate.icon);
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(_window->isVisible());
        QCOMPARE(_window->framePosition(), expected);

        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(!_window->isVisible());
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(_window->isVisible());
    }

    // A click on the icon while the window is still coming up, before it has drawn,
    // leaves it up, also where the click takes the focus from it first (an XEmbed
    // tray); once it has drawn, the next click hides it.
    void aClickBeforeTheWindowHasDrawnLeavesItUp()
    {
        QQuickWindow window;
        window.resize(200, 200);
        QSignalSpy drawn(&window, &QQuickWindow::frameSwapped);
        ScriptedDelegate delegate(&window);
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(window.isVisible());
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(window.isVisible());
        delegate.applicationStateChanged(Qt::ApplicationActive);
        delegate.applicationStateChanged(Qt::ApplicationInactive);
        delegate.active = false;
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(window.isVisible());
        delegate.active = true;

        QTRY_VERIFY(drawn.count() > 0);
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(!window.isVisible());
        // Shown again, it has not drawn again yet.
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(window.isVisible());
    }

    void otherClicksDoNotToggle_data()
    {
        QTest::addColumn<int>("reason");
        QTest::newRow("right click") << int(QSystemTrayIcon::Context);
        QTest::newRow("middle click") << int(QSystemTrayIcon::MiddleClick);
    }

    void otherClicksDoNotToggle()
    {
        QFETCH(int, reason);
        ScriptedDelegate delegate(_window.get());
        delegate.statusItemActivated(QSystemTrayIcon::ActivationReason(reason));
        QVERIFY(!_window->isVisible());
    }

    // A click with Control held opens the menu. Once Control is let go a click toggles
    // the window again, although the key's release still carries the modifier (so X11
    // and Wayland report it) and no other key came after it.
    void controlClickOpensTheMenuOnlyWhileControlIsHeld()
    {
        ScriptedDelegate delegate(_window.get());
        const auto key = [this](QEvent::Type type, int code) {
            // Each as the platforms report it: with Control in the modifiers, the
            // release of Control itself too.
            QKeyEvent event(type, code, Qt::ControlModifier);
            QCoreApplication::sendEvent(_window.get(), &event);
        };
        key(QEvent::KeyPress, Qt::Key_Control);
        key(QEvent::KeyPress, Qt::Key_C);
        key(QEvent::KeyRelease, Qt::Key_C);
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(delegate.statusMenu()->isVisible());
        QVERIFY(!_window->isVisible());
        delegate.statusMenu()->hide();

        key(QEvent::KeyRelease, Qt::Key_Control);
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(!delegate.statusMenu()->isVisible());
        QVERIFY(_window->isVisible());
    }

    void aQuickSecondClickOnlyOpens()
    {
        // The XEmbed tray turns the second of two quick clicks into a double click.
        ScriptedDelegate delegate(_window.get());
        delegate.icon = QRect(_screen.x() + 300, _screen.y(), 22, 22);
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(!_window->isVisible());
        delegate.statusItemActivated(QSystemTrayIcon::DoubleClick);
        QVERIFY(_window->isVisible());
        QCOMPARE(_window->framePosition(), underIcon(delegate.icon));
        delegate.statusItemActivated(QSystemTrayIcon::DoubleClick);
        QVERIFY(_window->isVisible());
    }

    void aShownWindowKeepsItsPlace()
    {
        ScriptedDelegate delegate(_window.get());
        delegate.icon = QRect(_screen.x() + 300, _screen.y(), 22, 22);
        delegate.showWindow();
        _window->setFramePosition(QPoint(40, 50)); // the user moved it

        // "Open QUIB" / a link while it is up: to the front where it is.
        delegate.showWindow();
        QCOMPARE(_window->framePosition(), QPoint(40, 50));

        // A plain click while another application is active: brought back, not hidden.
        delegate.active = false;
        delegate.toggleWindow();
        QVERIFY(_window->isVisible());
        QCOMPARE(_window->framePosition(), QPoint(40, 50));
    }

    void withoutIconGeometryTheClickingPointerStandsIn()
    {
        // A StatusNotifierItem panel says nothing about where the icon is.
        ScriptedDelegate delegate(_window.get());
        delegate.pointer = _screen.topLeft() + QPoint(300, 10);
        const QPoint expected = atPointer(delegate.pointer);
        QVERIFY(expected != _window->framePosition());
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(_window->isVisible());
        QCOMPARE(_window->framePosition(), expected);

        // "Open QUIB" from the icon's menu: the pointer is on the menu, by the icon.
        delegate.hideWindow();
        delegate.pointer = _screen.topLeft() + QPoint(200, 30);
        delegate.statusMenu()->actions().first()->trigger();
        QVERIFY(_window->isVisible());
        QCOMPARE(_window->framePosition(), atPointer(delegate.pointer));

        // A link or a reopen has no click to go by: the window stays where it was.
        delegate.hideWindow();
        _window->setFramePosition(QPoint(40, 50));
        delegate.reopen();
        QCOMPARE(_window->framePosition(), QPoint(40, 50));
    }

    void whereTheCompositorPlacesWindowsNothingIsMoved()
    {
        ScriptedDelegate delegate(_window.get());
        delegate.setCompositorPlacesWindows(true);
        delegate.icon = QRect(_screen.x() + 300, _screen.y(), 22, 22);
        delegate.pointer = _screen.topLeft() + QPoint(300, 10);
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(_window->isVisible());
        QCOMPARE(_window->framePosition(), QPoint(5, 5));
        // Still toggled by the next click, and hidden on losing activation.
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(!_window->isVisible());
    }

    // With its sizes set, the window is made as tall as the room beside the icon
    // allows each time it drops down, and keeps that one size until the next time.
    void theWindowIsFittedToTheRoomBesideTheIcon_data()
    {
        QTest::addColumn<int>("iconY");
        QTest::newRow("icon at the top") << 0;
        QTest::newRow("icon at the bottom") << -1;
    }
    void theWindowIsFittedToTheRoomBesideTheIcon()
    {
        QFETCH(int, iconY);
        const QRect screen = wholeScreen();
        _window->setFlags(Qt::Tool | Qt::FramelessWindowHint); // as the drop-down panel is
        ScriptedDelegate delegate(_window.get());
        // Sizes that fit the test's screen, whatever its height: taller than the
        // room beside the icon, and a smallest that fits it.
        const WindowSizes sizes{QSize(360, screen.height() + 100), QSize(300, 200)};
        delegate.setWindowSizes(sizes);
        delegate.icon =
            QRect(_screen.x() + 300, iconY < 0 ? _screen.bottom() - 21 : _screen.y(), 22, 22);
        const QRect expected = *placeUnderStatusItem(delegate.icon, _screen, screen, sizes);
        QVERIFY(expected.height() < sizes.preferred.height());
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(_window->isVisible());
        QCOMPARE(_window->frameGeometry(), expected);
        QCOMPARE(_window->minimumSize(), expected.size());
        QCOMPARE(_window->maximumSize(), expected.size());
        QVERIFY(!expected.intersects(delegate.icon));

        // On Wayland only the size is its own: it follows the output's.
        delegate.hideWindow();
        delegate.setCompositorPlacesWindows(true);
        delegate.showWindow();
        QCOMPARE(_window->size(), sizeForOutput(_window->screen()->availableGeometry(),
                                                _window->screen()->geometry(), sizes));
    }

    void theMenuReadsOpenStartQuit()
    {
        ScriptedDelegate delegate(_window.get());
        QStringList entries;
        for (const QAction* action : delegate.statusMenu()->actions())
            entries.append(action->isSeparator() ? QStringLiteral("--") : action->text());
        QCOMPARE(entries, (QStringList{"Open QUIB", "--", "Start at Login", "--", "Quit QUIB"}));
        QCOMPARE(delegate.statusMenu()->actions().last()->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::Key_Q));
    }

    void withoutAnIconTheWindowShowsWhereItWas()
    {
        ScriptedDelegate delegate(_window.get());
        delegate.showWindow();
        QVERIFY(_window->isVisible());
        QCOMPARE(_window->framePosition(), QPoint(5, 5));
    }

    void losingActivationHides()
    {
        ScriptedDelegate delegate(_window.get(), nullptr, 0);
        delegate.icon = QRect(_screen.x() + 300, _screen.y(), 22, 22);
        delegate.showWindow();

        delegate.applicationStateChanged(Qt::ApplicationActive);
        QVERIFY(_window->isVisible());
        delegate.applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!_window->isVisible());

        // Back under the icon on the next click.
        _window->setFramePosition(QPoint(40, 50));
        const QPoint expected = underIcon(delegate.icon);
        delegate.toggleWindow();
        QVERIFY(_window->isVisible());
        QCOMPARE(_window->framePosition(), expected);
    }

    void theFilePickerHoldsTheWindowOpen()
    {
        ScriptedDelegate delegate(_window.get(), nullptr, 0);
        delegate.showWindow();
        delegate.applicationStateChanged(Qt::ApplicationActive);
        delegate.holdOpen(true);
        delegate.applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(_window->isVisible());
        delegate.holdOpen(false);
        delegate.applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!_window->isVisible());
    }

    void anOrdinaryWindowStaysOnDeactivation()
    {
        ScriptedDelegate delegate(_window.get());
        delegate.setHidesOnDeactivation(false);
        delegate.showWindow();
        delegate.applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(_window->isVisible());
    }

    void theClickThatTookActivationAwayDoesNotReopen()
    {
        // Some trays take focus when clicked: the window hides for losing activation
        // and the same click then arrives as a plain click.
        ScriptedDelegate delegate(_window.get(), nullptr, 60000);
        delegate.showWindow();
        delegate.applicationStateChanged(Qt::ApplicationActive);
        delegate.applicationStateChanged(Qt::ApplicationInactive);
        delegate.toggleWindow();
        QVERIFY(!_window->isVisible());
        delegate.toggleWindow();
        QVERIFY(_window->isVisible());
    }

    void aLateDeactivationDoesNotHideAWindowJustShown()
    {
        // A click hides the window; the desktop reports the loss of focus only after
        // the next click has shown it again, before the window had focus of its own.
        ScriptedDelegate delegate(_window.get(), nullptr, 0);
        delegate.showWindow();
        delegate.applicationStateChanged(Qt::ApplicationActive);
        delegate.hideWindow();
        delegate.showWindow();
        delegate.applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(_window->isVisible());

        // Once it has had focus, losing it hides it as ever.
        delegate.applicationStateChanged(Qt::ApplicationActive);
        delegate.applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(!_window->isVisible());
    }

    void aReopenBringsTheWindowUp()
    {
        ScriptedDelegate delegate(_window.get());
        QVERIFY(!_window->isVisible());
        delegate.reopen();
        QVERIFY(_window->isVisible());
        _window->hide();
        delegate.reopen();
        QVERIFY(_window->isVisible());
    }

    void withoutAWindowNothingHappens()
    {
        ScriptedDelegate delegate(nullptr);
        delegate.toggleWindow();
        delegate.showWindow();
        delegate.hideWindow();
        delegate.reopen();
        delegate.applicationStateChanged(Qt::ApplicationInactive);
    }

    // Without a tray the window is an ordinary one: shown at launch, or minimised
    // when started quietly at login, so it can be reached either way; Escape
    // leaves it up.
    void withoutATrayTheLaunchShowsAnOrdinaryWindow_data()
    {
        QTest::addColumn<bool>("quietly");
        QTest::newRow("started by the user") << false;
        QTest::newRow("started at login") << true;
    }
    void withoutATrayTheLaunchShowsAnOrdinaryWindow()
    {
        QFETCH(bool, quietly);
        ScriptedDelegate delegate(_window.get());
        QList<bool> modes;
        connect(&delegate, &AppDelegate::trayModeChanged, this,
                [&modes](bool inTray) { modes.append(inTray); });
        delegate.launch(nullptr, quietly);
        QCOMPARE(modes, QList<bool>{false});
        QVERIFY(!delegate.inTray());
        QVERIFY(_window->isVisible());
        QCOMPARE(_window->windowState() == Qt::WindowMinimized, quietly);
        delegate.dismiss();
        QVERIFY(_window->isVisible());
        delegate.applicationStateChanged(Qt::ApplicationActive);
        delegate.applicationStateChanged(Qt::ApplicationInactive);
        QVERIFY(_window->isVisible());
    }

    // Xwayland knows the pointer only while it is over one of its windows: an X11
    // program in a Wayland session must not place its window by it.
    void thePointerIsTrustedExceptUnderXwayland_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("waylandSession");
        QTest::addColumn<bool>("trusted");
        QTest::newRow("X11 session") << "xcb" << false << true;
        QTest::newRow("Xwayland") << "xcb" << true << false;
        QTest::newRow("Wayland") << "wayland" << true << true;
        QTest::newRow("offscreen") << "offscreen" << true << true;
    }
    void thePointerIsTrustedExceptUnderXwayland()
    {
        QFETCH(QString, platform);
        QFETCH(bool, waylandSession);
        QFETCH(bool, trusted);
        QCOMPARE(AppDelegate::pointerIsTrustworthy(platform, waylandSession), trusted);
    }

    void anUntrustedPointerDoesNotPlaceTheWindow()
    {
        ScriptedDelegate delegate(_window.get());
        delegate.setPointerTrusted(false);
        delegate.pointer = QPoint(_screen.x() + 700, _screen.y() + 10); // stale
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QVERIFY(_window->isVisible());
        QCOMPARE(_window->framePosition(), QPoint(5, 5));
        // What the tray says still counts.
        _window->hide();
        delegate.icon = QRect(_screen.x() + 300, _screen.y(), 22, 22);
        delegate.statusItemActivated(QSystemTrayIcon::Trigger);
        QCOMPARE(_window->framePosition(), underIcon(delegate.icon));
    }

    void noTrayMeansNoStatusItem()
    {
        // The offscreen platform has no tray: the program falls back to an ordinary window.
        ScriptedDelegate delegate(_window.get());
        QCOMPARE(delegate.installStatusItem(), QSystemTrayIcon::isSystemTrayAvailable());
    }
};

QTEST_MAIN(TestAppDelegate)
#include "tst_app_delegate.moc"
