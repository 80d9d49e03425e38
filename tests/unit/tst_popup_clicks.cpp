#include "root/navigator.h"
#include "quib_view_fixture.h"
#include "scripted_api.h"
#include "state/log_controller.h"
#include "state/stash_store.h"

#include <QCoroTask>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlListReference>
#include <QQuickItem>
#include <QTest>

namespace {
QQuickItem* findVisual(QQuickItem* from, const QString& name)
{
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = findVisual(child, name)) return found;
    }
    return nullptr;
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

    QQuickItem* root() const { return _fixture->root(); }
    int leaked() const { return _probe ? _probe->property("presses").toInt() : -1; }
    int depth() const
    {
        return root()
            ->findChild<QQuickItem*>(QStringLiteral("pageStack"))
            ->property("depth")
            .toInt();
    }
    // The popups (sheets, dialogs) shown now.
    int popupsOpen() const
    {
        int open = 0;
        for (QObject* o : _fixture->view().contentItem()->findChildren<QObject*>()) {
            if (o->inherits("QQuickPopup") && o->property("visible").toBool()) ++open;
        }
        return open;
    }
    QObject* waitOpened(const QString& name)
    {
        QObject* popup = nullptr;
        (void)QTest::qWaitFor([&] {
            popup = _fixture->find(name);
            return popup && popup->property("opened").toBool();
        });
        return popup && popup->property("opened").toBool() ? popup : nullptr;
    }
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
            QQuickItem* hit = findVisual(_fixture->view().contentItem(), target);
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
        _fixture->app().navigator()->openItem(_fixture->app().log(), 0);
        QTRY_COMPARE(depth(), 2);
        QQuickItem* frame = nullptr;
        QTRY_VERIFY(
            (frame = findVisual(_fixture->view().contentItem(), QStringLiteral("pageFrame"))) &&
            frame->isVisible());
        QTest::qWait(50);
        _fixture->click(frame);
        QVERIFY(waitOpened(QStringLiteral("actionSheet")));
        const int before = leaked();

        _fixture->click(
            findVisual(_fixture->view().contentItem(), QStringLiteral("sheetRow%1").arg(row)));
        settle();
        QCOMPARE(popupsOpen(), 0);
        QCOMPARE(leaked(), before);
        QCOMPARE(depth(), 2);
    }

    // The stash's clear dialog over the tiles: its buttons, its card, the dim.
    void clearDialog_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("closes");
        QTest::newRow("KEEP") << "keepButton" << true;
        QTest::newRow("CLEAR") << "clearButton" << true;
        QTest::newRow("the card") << "card" << false;
        QTest::newRow("the dim") << "" << true;
    }
    void clearDialog()
    {
        QFETCH(QString, target);
        QFETCH(bool, closes);
        start();
        for (qint64 id = 1; id <= 12; ++id)
            QCoro::waitFor(_fixture->app().stash()->add(stashItem(id)));
        QQuickItem* screen = _fixture->showTab(1, "stashScreen");
        QVERIFY(screen);
        QTest::qWait(50);
        _fixture->click(screen->findChild<QQuickItem*>(QStringLiteral("clearChip")));
        QObject* dialog = waitOpened(QStringLiteral("confirmClearDialog"));
        QVERIFY(dialog);
        const int before = leaked();

        if (target.isEmpty()) {
            _fixture->clickAt(QPointF(_fixture->view().width() / 2.0, 150));
        } else if (target == u"card") {
            auto* card = dialog->property("contentItem").value<QQuickItem*>();
            QVERIFY(card);
            _fixture->click(card);
        } else {
            _fixture->click(qobject_cast<QQuickItem*>(_fixture->find(target)));
        }
        settle();
        QCOMPARE(leaked(), before);
        QCOMPARE(depth(), 1);
        QCOMPARE(popupsOpen(), closes ? 0 : 1);
    }

    // The question before a paste or a drop is pushed, over the push tab's controls.
    void pushDialog_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("closes");
        QTest::newRow("CANCEL") << "cancelPushButton" << true;
        QTest::newRow("PUSH IT") << "confirmPushButton" << true;
        QTest::newRow("the card") << "card" << false;
        QTest::newRow("the dim") << "" << true;
    }
    void pushDialog()
    {
        QFETCH(QString, target);
        QFETCH(bool, closes);
        start();
        QQuickItem* screen = _fixture->showTab(2, "pushScreen");
        QVERIFY(screen);
        QObject* state = screen->property("controller").value<QObject*>();
        QVERIFY(state);
        QMetaObject::invokeMethod(state, "dropUrl",
                                  Q_ARG(QUrl, QUrl(QStringLiteral("https://img.test/a.gif"))));
        QObject* dialog = waitOpened(QStringLiteral("confirmPushDialog"));
        QVERIFY(dialog);
        const int before = leaked();

        if (target.isEmpty()) {
            _fixture->clickAt(QPointF(_fixture->view().width() / 2.0, 60));
        } else if (target == u"card") {
            auto* card = dialog->property("contentItem").value<QQuickItem*>();
            QVERIFY(card);
            _fixture->click(card);
        } else {
            _fixture->click(qobject_cast<QQuickItem*>(_fixture->find(target)));
        }
        settle();
        QCOMPARE(leaked(), before);
        QCOMPARE(popupsOpen(), closes ? 0 : 1);
        QCOMPARE(_fixture->platform().files.picks, 0); // PICK AN IMAGE lies beneath
    }
};

QTEST_MAIN(TestPopupClicks)
#include "tst_popup_clicks.moc"
