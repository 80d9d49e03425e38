#include "quib_view_fixture.h"
#include "root/navigator.h"
#include "scripted_api.h"
#include "state/log_controller.h"
#include "state/stash_store.h"

#include <QCoroTask>
#include <QGuiApplication>
#include <QPointer>
#include <QPointingDevice>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QStyleHints>
#include <QTest>

namespace {
// The item a grabber (an item, or a pointer handler on one) belongs to.
QQuickItem* itemOf(QObject* grabber)
{
    if (auto* item = qobject_cast<QQuickItem*>(grabber)) return item;
    return grabber ? grabber->property("parent").value<QQuickItem*>() : nullptr;
}

// Whether the item is part of a popup (a sheet, a dialog, the dim over the rest).
bool onAPopup(QQuickItem* item)
{
    for (; item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem") || item->inherits("QQuickOverlay")) return true;
    }
    return false;
}

Item stashItem(qint64 id)
{
    return ScriptedApi::makeItem(id, QStringLiteral("https://img.test/%1.gif").arg(id));
}
} // namespace

// A mouse click on a sheet or a dialog (a row, a button, the card itself, the dim
// around it) acts on the sheet or the dialog only: nothing beneath it sees the press.
// The clicks are real pointer events on the real root view. Beneath, a tap handler
// on the root (which every press not taken by a popup reaches, since the screens'
// own handlers only watch) counts what leaks through; the screens show it too (a
// tile opening its item, the item screen's picture opening a sheet again).
class TestPopupClicks : public QObject {
    Q_OBJECT

    std::unique_ptr<QuibViewFixture> _fixture;
    ScriptedApi* _api = nullptr;
    QPointer<QObject> _probe;
    // Beneath as well: a drag handler that may take a press over from anything, as
    // the pictures' drag-out does; it counts the drags it was given.
    QPointer<QObject> _dragProbe;
    // The presses taken by anything beneath the popups, whatever it is (a picture's
    // drag-out, a scroll bar's thumb, a tile, the probes). Qt still shows a press
    // that a popup took to the drag handlers beneath (a passive grab, not counted):
    // they may watch it, never take it.
    QMetaObject::Connection _grabWatch;
    int _grabsBeneath = 0;

    QQuickItem* root() const { return _fixture->root(); }
    int leaked() const { return _probe ? _probe->property("presses").toInt() : -1; }
    int dragsLeaked() const { return _dragProbe ? _dragProbe->property("drags").toInt() : -1; }
    int depth() const { return _fixture->pageDepth(); }
    // The popups (sheets, dialogs) shown now.
    int popupsOpen() const
    {
        int open = 0;
        for (QObject* o : _fixture->view().contentItem()->findChildren<QObject*>()) {
            if (o->inherits("QQuickPopup") && o->property("visible").toBool()) ++open;
        }
        return open;
    }
    QObject* waitOpened(const QString& name) { return _fixture->waitOpened(name); }
    // A short while for anything a leaked press would set off (an item screen being
    // pushed, a sheet opening, a closing transition ending).
    void settle() { QTest::qWait(400); }

    void start()
    {
        _api = new ScriptedApi;
        _api->onList = [](int page, int perPage) {
            QList<qint64> ids;
            for (int i = (page - 1) * perPage; i < std::min(60, page * perPage); ++i)
                ids.append(60 - i);
            return ScriptedApi::makePage(ids, page * perPage < 60, 60);
        };
        _fixture = std::make_unique<QuibViewFixture>(_api);
        QQmlComponent component(_fixture->view().engine());
        component.setData("import QtQuick\n"
                          "TapHandler { property int presses: 0\n"
                          "  onPressedChanged: if (pressed) ++presses }\n",
                          QUrl());
        _probe = component.create();
        QVERIFY2(_probe, qPrintable(component.errorString()));
        QQmlListReference(root(), "data").append(_probe);
        QQmlComponent dragComponent(_fixture->view().engine());
        dragComponent.setData("import QtQuick\n"
                              "DragHandler { property int drags: 0; target: null\n"
                              "  grabPermissions: PointerHandler.CanTakeOverFromAnything\n"
                              "  onActiveChanged: if (active) ++drags }\n",
                              QUrl());
        _dragProbe = dragComponent.create();
        QVERIFY2(_dragProbe, qPrintable(dragComponent.errorString()));
        QQmlListReference(root(), "data").append(_dragProbe);
        _grabWatch =
            connect(QPointingDevice::primaryPointingDevice(), &QPointingDevice::grabChanged, this,
                    [this](QObject* grabber, QPointingDevice::GrabTransition transition) {
                        if (transition == QPointingDevice::GrabExclusive && grabber &&
                            !onAPopup(itemOf(grabber)))
                            ++_grabsBeneath;
                    });
    }
    // A press that moves by `by` in small steps, as a hand does, and lets go there.
    void slide(QPointF from, QPointF by)
    {
        _grabsBeneath = 0;
        QTest::mousePress(&_fixture->view(), Qt::LeftButton, {}, from.toPoint());
        const int steps = std::max(1, int(std::max(std::abs(by.x()), std::abs(by.y())) / 5));
        for (int step = 1; step <= steps; ++step)
            QTest::mouseMove(&_fixture->view(), (from + by * step / steps).toPoint(), 16);
        QTest::mouseRelease(&_fixture->view(), Qt::LeftButton, {}, (from + by).toPoint(), 16);
    }
    static void slides_data()
    {
        QTest::addColumn<QPointF>("by");
        for (const int distance : {5, 30, 60}) {
            QTest::newRow(qPrintable(QStringLiteral("%1 px sideways").arg(distance)))
                << QPointF(distance, 0);
            QTest::newRow(qPrintable(QStringLiteral("%1 px down").arg(distance)))
                << QPointF(0, distance);
        }
    }
    // Whether a press let go at `releaseAt` ends on `target`: a row or a button
    // runs only then.
    static bool endsOn(QQuickItem* target, QPointF releaseAt)
    {
        return target && target->contains(target->mapFromScene(releaseAt));
    }
    // The stash's clear dialog over twelve tiles.
    QObject* openClearDialog()
    {
        for (qint64 id = 1; id <= 12; ++id)
            QCoro::waitFor(_fixture->app().stash()->addTask(stashItem(id)));
        QQuickItem* screen = _fixture->showTab(1, "stashScreen");
        if (!screen) return nullptr;
        QTest::qWait(50);
        _fixture->click(screen->findChild<QQuickItem*>(QStringLiteral("clearChip")));
        return waitOpened(QStringLiteral("confirmClearDialog"));
    }
    // The question before a dropped address is pushed, over the push tab.
    QObject* openPushDialog()
    {
        QQuickItem* screen = _fixture->showTab(2, "pushScreen");
        QObject* state = screen ? screen->property("controller").value<QObject*>() : nullptr;
        if (!state) return nullptr;
        QMetaObject::invokeMethod(state, "dropUrl",
                                  Q_ARG(QUrl, QUrl(QStringLiteral("https://img.test/a.gif"))));
        QObject* dialog = waitOpened(QStringLiteral("confirmPushDialog"));
        // Its size follows what it shows (the address, a picture that fails to load
        // here): the buttons are where they stay once that is drawn.
        settle();
        return dialog;
    }
    // The first log item's screen, then its sheet, opened by a click on the picture.
    bool openSheetOnTheItemScreen()
    {
        _fixture->app().navigator()->openItem(_fixture->app().log(), 0);
        QQuickItem* frame = nullptr;
        if (!QTest::qWaitFor([&] {
                frame = _fixture->findVisual(QStringLiteral("pageFrame"));
                return depth() == 2 && frame && frame->isVisible();
            }))
            return false;
        QTest::qWait(50);
        _fixture->click(frame);
        return waitOpened(QStringLiteral("actionSheet")) != nullptr;
    }
    // The dialogs that ask first: the stash's clear dialog or the push question.
    QObject* openDialog(const QString& name)
    {
        return name == u"confirmClearDialog" ? openClearDialog() : openPushDialog();
    }
    // What a case names on a dialog: a button by its name, "card" for the card itself,
    // nothing for the dim around it.
    QQuickItem* dialogPart(QObject* dialog, const QString& target) const
    {
        if (target.isEmpty()) return nullptr;
        if (target == u"card") return dialog->property("contentItem").value<QQuickItem*>();
        return qobject_cast<QQuickItem*>(_fixture->find(target));
    }
    // A point on the dim, clear of the dialog's card.
    QPointF dimPoint(const QString& dialogName) const
    {
        return {_fixture->view().width() / 2.0, dialogName == u"confirmClearDialog" ? 150.0 : 60.0};
    }
    void showLog()
    {
        _fixture->showTab(3, "logScreen");
        QTRY_COMPARE(_fixture->app().log()->items().size(), 30);
        QTest::qWait(50);
    }

private slots:
    void cleanup()
    {
        disconnect(_grabWatch);
        _fixture.reset();
        _api = nullptr;
    }

    // The probe itself: a click on the screens with no popup open reaches it.
    void aClickOnTheScreensReachesTheProbe()
    {
        start();
        showLog();
        _fixture->clickAt(QPointF(200, 40)); // the header: nothing there takes a press
        QTRY_COMPARE(leaked(), 1);
    }

    // The item's sheet over the log: each row, the card's title and the dim above it.
    void sheetOverTheLog_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("closes");
        for (int row = 0; row < 6; ++row)
            QTest::newRow(qPrintable(QStringLiteral("row %1").arg(row)))
                << QStringLiteral("sheetRow%1").arg(row) << true;
        QTest::newRow("title") << "sheetTitle" << false;
        QTest::newRow("the dim above it") << "" << true;
    }
    void sheetOverTheLog()
    {
        QFETCH(QString, target);
        QFETCH(bool, closes);
        start();
        showLog();
        _fixture->app().navigator()->showActions(stashItem(7));
        QObject* sheet = waitOpened(QStringLiteral("actionSheet"));
        QVERIFY(sheet);
        QPointer<QObject> guard(sheet);

        if (target.isEmpty()) {
            _fixture->clickAt(QPointF(_fixture->view().width() / 2.0, 120));
        } else {
            QQuickItem* hit = _fixture->findVisual(target);
            QVERIFY(hit);
            _fixture->click(hit);
        }
        settle();
        QCOMPARE(leaked(), 0);
        QCOMPARE(depth(), 1); // no tile beneath opened its item
        QCOMPARE(_fixture->app().tab(), 3);
        QCOMPARE(guard.isNull() || !guard->property("visible").toBool(), closes);
        QCOMPARE(popupsOpen(), closes ? 0 : 1);
    }

    // On the item screen the sheet comes from a click on the picture, which lies
    // beneath the sheet's rows: after a row the sheet must not open again.
    void sheetOverTheItemScreen_data()
    {
        QTest::addColumn<int>("row");
        QTest::newRow("COPY MARKDOWN") << 0;
        QTest::newRow("COPY URL") << 1;
        QTest::newRow("STASH") << 5;
    }
    void sheetOverTheItemScreen()
    {
        QFETCH(int, row);
        start();
        showLog();
        QVERIFY(openSheetOnTheItemScreen());
        const int before = leaked();

        _fixture->click(_fixture->findVisual(QStringLiteral("sheetRow%1").arg(row)));
        settle();
        QCOMPARE(popupsOpen(), 0);
        QCOMPARE(leaked(), before);
        QCOMPARE(depth(), 2);
    }

    // A press that moves on the sheet over the log: sideways and down, by a jitter
    // and past the drag distance. Nothing beneath sees any of it: no press, no drag
    // taken over by the pictures' drag-out, no scroll of the grid, no tile opened.
    // A row that is let go of on itself runs; one left runs nothing.
    void movingPressOnTheSheetOverTheLog_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QPointF>("by");
        const QStringList targets{"sheetRow0", "sheetRow1", "sheetRow5", "sheetTitle", ""};
        for (const QString& target : targets) {
            for (const int distance : {5, 30, 60}) {
                for (const bool down : {false, true}) {
                    const QString name =
                        (target.isEmpty() ? QStringLiteral("the dim") : target) +
                        QStringLiteral(", %1 px %2")
                            .arg(distance)
                            .arg(down ? QStringLiteral("down") : QStringLiteral("sideways"));
                    QTest::newRow(qPrintable(name))
                        << target << (down ? QPointF(0, distance) : QPointF(distance, 0));
                }
            }
        }
    }
    void movingPressOnTheSheetOverTheLog()
    {
        QFETCH(QString, target);
        QFETCH(QPointF, by);
        start();
        showLog();
        QQuickItem* grid = qobject_cast<QQuickItem*>(_fixture->find(QStringLiteral("logGrid")));
        QVERIFY(grid);
        const qreal contentY = grid->property("contentY").toReal();
        const Item item = _fixture->app().log()->items().at(0);
        _fixture->app().navigator()->showActions(item);
        QObject* sheet = waitOpened(QStringLiteral("actionSheet"));
        QVERIFY(sheet);
        QPointer<QObject> guard(sheet);
        _fixture->platform().clipboard.text.clear();

        QQuickItem* hit = target.isEmpty() ? nullptr : _fixture->findVisual(target);
        QVERIFY(target.isEmpty() || hit);
        const QPointF from = hit ? hit->mapToScene(QPointF(hit->width() / 2, hit->height() / 2))
                                 : QPointF(_fixture->view().width() / 2.0, 120);
        // Judged before: the row goes with the sheet.
        const bool releasedOnIt = hit && endsOn(hit, from + by);
        slide(from, by);
        settle();

        QCOMPARE(leaked(), 0);
        QCOMPARE(dragsLeaked(), 0);
        QCOMPARE(_grabsBeneath, 0);
        QCOMPARE(grid->property("contentY").toReal(), contentY);
        QCOMPARE(depth(), 1);
        QCOMPARE(_fixture->app().tab(), 3);
        const bool row = target.startsWith(QLatin1String("sheetRow"));
        const bool ran = row && releasedOnIt;
        // The dim closes the sheet at the press; a row that ran closes it too.
        const bool closes = target.isEmpty() || ran;
        QCOMPARE(popupsOpen(), closes ? 0 : 1);
        QCOMPARE(guard.isNull() || !guard->property("visible").toBool(), closes);
        if (target == u"sheetRow1")
            QCOMPARE(_fixture->platform().clipboard.text, ran ? item.pageUrl() : QString());
    }

    // A press held a while on a row (a hesitant hand, a slow slide) and let go on it
    // still runs the row: only a control with a menu reads a long press.
    void slowPressOnASheetRow()
    {
        start();
        showLog();
        const Item item = _fixture->app().log()->items().at(0);
        _fixture->app().navigator()->showActions(item);
        QVERIFY(waitOpened(QStringLiteral("actionSheet")));
        _fixture->platform().clipboard.text.clear();
        QQuickItem* row = _fixture->findVisual(QStringLiteral("sheetRow1"));
        QVERIFY(row);
        const QPoint from = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        QTest::mousePress(&_fixture->view(), Qt::LeftButton, {}, from);
        // The delay passes on the events' clock too.
        QTest::mouseMove(&_fixture->view(), from + QPoint(30, 0), 1500);
        QTest::mouseRelease(&_fixture->view(), Qt::LeftButton, {}, from + QPoint(30, 0), 16);
        settle();
        QCOMPARE(_fixture->platform().clipboard.text, item.pageUrl());
        QCOMPARE(popupsOpen(), 0);
        QCOMPARE(leaked(), 0);
    }

    // The same over the item screen, whose picture beneath has a drag-out of its
    // own and lies in a pager that a moving press would page.
    void movingPressOnTheSheetOverTheItemScreen_data() { slides_data(); }
    void movingPressOnTheSheetOverTheItemScreen()
    {
        QFETCH(QPointF, by);
        start();
        showLog();
        QVERIFY(openSheetOnTheItemScreen());
        QObject* pager = _fixture->find(QStringLiteral("pager"));
        QVERIFY(pager);
        const qreal contentY = pager->property("contentY").toReal();
        const int before = leaked();
        _fixture->platform().clipboard.text.clear();

        QQuickItem* row = _fixture->findVisual(QStringLiteral("sheetRow1"));
        QVERIFY(row);
        const QPointF from = row->mapToScene(QPointF(row->width() / 2, row->height() / 2));
        const bool ran = endsOn(row, from + by);
        slide(from, by);
        settle();
        QCOMPARE(leaked(), before);
        QCOMPARE(dragsLeaked(), 0);
        QCOMPARE(_grabsBeneath, 0);
        QCOMPARE(pager->property("contentY").toReal(), contentY);
        QCOMPARE(depth(), 2);
        QCOMPARE(popupsOpen(), ran ? 0 : 1);
        QCOMPARE(_fixture->platform().clipboard.text.isEmpty(), !ran);
    }

    // The dialogs that ask first: the stash's clear dialog over the tiles (each with
    // its drag-out), the push question over the push tab (PICK AN IMAGE beneath). A
    // moving press on a button, the card or the dim reaches nothing beneath.
    void movingPressOnADialog_data()
    {
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QPointF>("by");
        const QList<std::pair<QString, QString>> dialogs{{"confirmClearDialog", "keepButton"},
                                                         {"confirmPushDialog", "cancelPushButton"}};
        for (const auto& [dialog, button] : dialogs) {
            for (const QString& target : {button, QStringLiteral("card"), QString()}) {
                for (const int distance : {5, 30, 60}) {
                    for (const bool down : {false, true}) {
                        const QString name =
                            dialog + QStringLiteral(": ") +
                            (target.isEmpty() ? QStringLiteral("the dim") : target) +
                            QStringLiteral(", %1 px %2")
                                .arg(distance)
                                .arg(down ? QStringLiteral("down") : QStringLiteral("sideways"));
                        QTest::newRow(qPrintable(name))
                            << dialog << target
                            << (down ? QPointF(0, distance) : QPointF(distance, 0));
                    }
                }
            }
        }
    }
    void movingPressOnADialog()
    {
        QFETCH(QString, dialogName);
        QFETCH(QString, target);
        QFETCH(QPointF, by);
        start();
        const bool clear = dialogName == u"confirmClearDialog";
        QObject* dialog = openDialog(dialogName);
        QVERIFY(dialog);
        QObject* grid = clear ? _fixture->find(QStringLiteral("stashGrid")) : nullptr;
        QVERIFY(!clear || grid);
        const qreal contentY = grid ? grid->property("contentY").toReal() : 0;
        const int before = leaked();

        QQuickItem* hit = dialogPart(dialog, target);
        QVERIFY(target.isEmpty() || hit);
        const QPointF from = hit ? hit->mapToScene(QPointF(hit->width() / 2, hit->height() / 2))
                                 : dimPoint(dialogName);
        const bool releasedOnIt = hit && endsOn(hit, from + by);
        slide(from, by);
        settle();
        QCOMPARE(leaked(), before);
        QCOMPARE(dragsLeaked(), 0);
        QCOMPARE(_grabsBeneath, 0);
        QCOMPARE(depth(), 1);
        if (clear) {
            QCOMPARE(grid->property("contentY").toReal(), contentY);
            QCOMPARE(_fixture->app().stash()->count(), 12); // KEEP keeps, CLEAR was not hit
        } else {
            QCOMPARE(_fixture->platform().files.picks, 0); // PICK AN IMAGE lies beneath
        }
        const bool closes = target.isEmpty() || (target != u"card" && releasedOnIt);
        QCOMPARE(popupsOpen(), closes ? 0 : 1);
    }
    // What a mouse opens takes the focus (the sheet's first row, the item screen's
    // picture) without the keyboard's ring; what a key opens shows it.
    void focusRingOnlyWhenOpenedByKey_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("sheet"); // the sheet opens, else the item screen
        QTest::addColumn<bool>("ring");
        QTest::newRow("right click: sheet") << "right click" << true << false;
        QTest::newRow("click: item screen") << "click" << false << false;
        QTest::newRow("long press: sheet") << "long press" << true << false;
        QTest::newRow("Menu key: sheet") << "Menu" << true << true;
        QTest::newRow("Enter: item screen") << "Enter" << false << true;
    }
    void focusRingOnlyWhenOpenedByKey()
    {
        QFETCH(QString, how);
        QFETCH(bool, sheet);
        QFETCH(bool, ring);
        start();
        showLog();
        QQuickItem* tile = nullptr;
        QTRY_VERIFY((tile = qobject_cast<QQuickItem*>(_fixture->find(QStringLiteral("logTile")))));
        QTest::qWait(50);
        QQuickView& view = _fixture->view();
        const QPoint at =
            tile->mapToScene(QPointF(tile->width() / 2, tile->height() / 2)).toPoint();
        if (how == u"right click") {
            QTest::mouseClick(&view, Qt::RightButton, {}, at);
        } else if (how == u"click") {
            QTest::mouseClick(&view, Qt::LeftButton, {}, at);
        } else if (how == u"long press") {
            // Held in real time for the handler's timer, and dated so: the tap handler
            // reads how long a press was held from the events' own times, which the
            // release's delay moves on.
            const int hold = QGuiApplication::styleHints()->mousePressAndHoldInterval() + 400;
            QTest::mousePress(&view, Qt::LeftButton, {}, at);
            QTest::qWait(hold);
            QTest::mouseRelease(&view, Qt::LeftButton, {}, at, hold);
        } else {
            tile->forceActiveFocus(Qt::TabFocusReason);
            QTest::keyClick(&view, how == u"Menu" ? Qt::Key_Menu : Qt::Key_Return);
        }
        if (sheet)
            QVERIFY(waitOpened(QStringLiteral("actionSheet")));
        else
            QTRY_COMPARE(depth(), 2);
        const QString focused = sheet ? QStringLiteral("sheetRow0") : QStringLiteral("pagePicture");
        QTRY_VERIFY(view.activeFocusItem() && view.activeFocusItem()->objectName() == focused);
        QQuickItem* mark = view.activeFocusItem()->findChild<QQuickItem*>(
            QStringLiteral("focusRing"), Qt::FindDirectChildrenOnly);
        QVERIFY(mark);
        QCOMPARE(mark->isVisible(), ring);
        // The next key shows where the focus is.
        QTest::keyClick(&view, Qt::Key_Shift);
        QCOMPARE(mark->isVisible(), ring);
        QTest::keyClick(&view, Qt::Key_Right);
        QVERIFY(mark->isVisible());
    }

    // A click on the dialogs that ask first, over what lies beneath them: the stash's
    // clear dialog over the tiles, the push question over the push tab (PICK AN IMAGE
    // beneath). Its buttons and the dim close it, its card does not; nothing beneath
    // sees the click.
    void aClickOnADialog_data()
    {
        QTest::addColumn<QString>("dialogName");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("closes");
        const QString clear = QStringLiteral("confirmClearDialog");
        const QString push = QStringLiteral("confirmPushDialog");
        QTest::newRow("clear: KEEP") << clear << "keepButton" << true;
        QTest::newRow("clear: CLEAR") << clear << "clearButton" << true;
        QTest::newRow("clear: the card") << clear << "card" << false;
        QTest::newRow("clear: the dim") << clear << "" << true;
        QTest::newRow("push: CANCEL") << push << "cancelPushButton" << true;
        QTest::newRow("push: PUSH IT") << push << "confirmPushButton" << true;
        QTest::newRow("push: the card") << push << "card" << false;
        QTest::newRow("push: the dim") << push << "" << true;
    }
    void aClickOnADialog()
    {
        QFETCH(QString, dialogName);
        QFETCH(QString, target);
        QFETCH(bool, closes);
        start();
        QObject* dialog = openDialog(dialogName);
        QVERIFY(dialog);
        const int before = leaked();

        QQuickItem* hit = dialogPart(dialog, target);
        QVERIFY(target.isEmpty() || hit);
        if (hit)
            _fixture->click(hit);
        else
            _fixture->clickAt(dimPoint(dialogName));
        settle();
        QCOMPARE(leaked(), before);
        QCOMPARE(depth(), 1);
        QCOMPARE(popupsOpen(), closes ? 0 : 1);
        QCOMPARE(_fixture->platform().files.picks, 0);
    }
};

QTEST_MAIN(TestPopupClicks)
#include "tst_popup_clicks.moc"
