/*
 * Drives the push screen in a real view with clicks, key presses and drag events, while a scripted
 * API supplies the answers. A test scripts the next outcomes, acts on items found by object name,
 * then waits with the QTRY macros until message, result and layout have followed. When hold is
 * set, a push stays unanswered until release is called, which makes the busy look observable. init
 * builds a new fixture and opens the push tab for each test, so only the files in the temporary
 * folder last from one test to the next.
 */
#include "quib_view_fixture.h"
#include "scripted_push_api.h"
#include "state/stash_store.h"

#include <QColor>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTest>

class TestPushScreen : public QObject {
    Q_OBJECT

    std::unique_ptr<QuibViewFixture> _fixture;
    // This pointer and _screen are good for one test only: init sets them anew after cleanup has
    // dropped the previous fixture.
    ScriptedPushApi* _api = nullptr;
    QQuickItem* _screen = nullptr;

    // Searches the whole tree below the screen on every call and gives null when no item has that
    // object name, so callers that use the result directly need the name to exist.
    QQuickItem* named(const char* name)
    {
        return _screen->findChild<QQuickItem*>(QLatin1String(name));
    }
    bool resultShown() { return named("pushResult")->property("active").toBool(); }
    void typeAndReturn(const QString& text)
    {
        QQuickItem* field = named("urlField");
        field->setProperty("text", text);
        // Key events go to the item with focus, so the field must have it before Return is sent to
        // the view.
        field->forceActiveFocus();
        QTest::keyClick(&_fixture->view(), Qt::Key_Return);
    }
    // A file of the user's named `name` holding `bytes`, in the test's folder.
    QString userFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = _files.filePath(name);
        QFile file(path);
        // QVERIFY can only leave a function that returns nothing, so a failed or short write ends
        // the whole run here instead. The bytes are flushed when the local QFile closes on return.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }
    QTemporaryDir _files;

private slots:
    void init()
    {
        _api = new ScriptedPushApi;
        _fixture = std::make_unique<QuibViewFixture>(_api);
        _screen = _fixture->showTab(2, "pushScreen");
        QVERIFY(_screen);
    }
    void cleanup() { _fixture.reset(); }

    void blankFieldDoesNothing()
    {
        named("urlField")->setProperty("text", QStringLiteral("   "));
        _fixture->click(named("submitButton"));
        typeAndReturn(QStringLiteral("  "));
        // Gives anything queued by the click or the key time to run; checked at once, the empty
        // list below would prove little.
        QTest::qWait(20);
        QVERIFY(_api->submitted.isEmpty());
        QCOMPARE(_fixture->messageText(), QString());
    }

    // The busy look, then the result with its frame and COPY MARKDOWN.
    void pushWithItem()
    {
        _api->hold = true;
        _api->outcomes = {ScriptedPushApi::answerItem(42)};
        typeAndReturn(QStringLiteral("  https://img.test/42.gif "));

        QQuickItem* pick = named("pickButton");
        QQuickItem* submit = named("submitButton");
        QQuickItem* field = named("urlField");
        QTRY_VERIFY(named("pushSpinner")->isVisible());
        QCOMPARE(_api->submitted, QStringList{QStringLiteral("https://img.test/42.gif")});
        QCOMPARE(pick->property("label").toString(), QStringLiteral("PUSHING…"));
        QVERIFY(!pick->property("active").toBool());
        QVERIFY(!submit->property("active").toBool());
        QCOMPARE(pick->opacity(), 0.4);
        QVERIFY(!field->isEnabled()); // looks and acts disabled, not just read-only
        QCOMPARE(field->opacity(), 0.4);
        QVERIFY(!field->hasActiveFocus());
        QVERIFY(!resultShown());

        // Taps on the disabled controls go nowhere.
        _fixture->click(pick);
        _fixture->click(submit);
        // The picker was not opened, and the one submission is still the push under way.
        QCOMPARE(_fixture->platform().files.picks, 0);
        QCOMPARE(_api->submitted.size(), 1);

        _api->release();
        QTRY_COMPARE(_fixture->messageText(), QStringLiteral("PUSHED  #42"));
        QVERIFY(!_fixture->messageIsError());
        QTRY_VERIFY(resultShown());
        // The result comes into view: its button's bottom edge is inside the list.
        QQuickItem* list = named("pushList");
        QQuickItem* copy = named("copyMarkdownButton");
        // Maps the button's bottom edge into the list's coordinates and allows half a pixel for
        // rounding: in a list 600 high, 600.3 passes and 601 does not.
        QTRY_VERIFY(copy->mapToItem(list, QPointF(0, copy->height())).y() <= list->height() + 0.5);
        // The top edge counts too, or a list scrolled too far would pass.
        QVERIFY(copy->mapToItem(list, QPointF(0, 0)).y() >= 0);
        QCOMPARE(field->property("text").toString(), QString());
        QVERIFY(field->isEnabled());
        QCOMPARE(pick->property("label").toString(), QStringLiteral("PICK AN IMAGE"));
        QVERIFY(pick->property("active").toBool());
        QVERIFY(!named("pushSpinner")->isVisible());

        QQuickItem* frame = named("pushedFrame");
        QVERIFY(frame);
        QCOMPARE(frame->height(), 320.0);
        QCOMPARE(frame->width(), named("pickButton")->width());
        QCOMPARE(frame->property("borderColor").value<QColor>(), QColor(0xFFC6FF00));

        _fixture->click(named("copyMarkdownButton"));
        QTRY_COMPARE(_fixture->messageText(), QStringLiteral("COPIED  #42"));
        QCOMPARE(_fixture->platform().clipboard.text,
                 QStringLiteral("![LGTM](https://img.test/42.gif)"));
        QVERIFY(_fixture->app().stash()->contains(Item(42, {}, {}, {}, {}, std::nullopt)));

        // The next push hides the result at once; when it fails none comes back.
        _api->outcomes = {ScriptedPushApi::unreachable()};
        typeAndReturn(QStringLiteral("https://img.test/43.gif"));
        QTRY_VERIFY(!resultShown());
        // The result was already gone while the push was running; after the release it must stay
        // gone although the error has arrived.
        _api->release();
        QTRY_VERIFY(_fixture->messageIsError());
        QVERIFY(!resultShown());
    }

    // A push that ends while another tab is shown: back on PUSH, the result is in view
    // with its COPY MARKDOWN, whenever the page gets to lay it out.
    void resultComesIntoViewOnceLaidOut()
    {
        _api->hold = true;
        _api->outcomes = {ScriptedPushApi::answerItem(42)};
        typeAndReturn(QStringLiteral("https://img.test/42.gif"));
        QTRY_VERIFY(named("pushSpinner")->isVisible());
        // The push is still held here, so its answer comes in while the page is hidden and may not
        // be laid out yet.
        _fixture->showTab(3, "logScreen");
        QTRY_VERIFY(!_screen->isVisible());
        _api->release();
        QTRY_VERIFY(resultShown());
        QTest::qWait(50);

        _fixture->showTab(2, "pushScreen");
        QTRY_VERIFY(_screen->isVisible());
        QQuickItem* list = named("pushList");
        QQuickItem* copy = named("copyMarkdownButton");
        QTRY_VERIFY2(copy->mapToItem(list, QPointF(0, copy->height())).y() <= list->height() + 0.5,
                     qPrintable(QStringLiteral("COPY MARKDOWN ends at %1 in a list %2 high")
                                    .arg(copy->mapToItem(list, QPointF(0, copy->height())).y())
                                    .arg(list->height())));
        QVERIFY(copy->mapToItem(list, QPointF(0, 0)).y() >= 0);
    }

    void refusalKeepsTheText()
    {
        _api->outcomes = {ScriptedPushApi::refuse(400, QStringLiteral("Not an image: text/html"))};
        typeAndReturn(QStringLiteral("https://img.test/page.html"));
        // The service's own words are shown, in capitals.
        QTRY_COMPARE(_fixture->messageText(), QStringLiteral("NOT AN IMAGE: TEXT/HTML"));
        QVERIFY(_fixture->messageIsError());
        QCOMPARE(named("urlField")->property("text").toString(),
                 QStringLiteral("https://img.test/page.html"));
        QVERIFY(named("submitButton")->property("active").toBool());
        QVERIFY(!resultShown());
    }

    void pickButtonUploadsThePickedFile()
    {
        const QString path = userFile(QStringLiteral("cat.gif"), "GIF89a-not-really");

        _fixture->platform().files.nextPath = path;
        _api->outcomes = {ScriptedPushApi::answerNothing()};
        _fixture->click(named("pickButton"));
        // The text "GIF89a-not-really" is 17 bytes long, so the picked file went up whole.
        QTRY_COMPARE(_api->uploadedSizes, QList<qsizetype>{17});
        QTRY_VERIFY(_fixture->messageText().startsWith(QStringLiteral("PUSHED. IT IS LIVE ON ")));
        QVERIFY(!resultShown());
    }

    // A file dragged from the file manager and dropped on the tab is shown for a
    // yes first, then goes the picked file's way: uploaded whole, its outcome told
    // and shown.
    void droppedFileIsUploaded()
    {
        const QString path = userFile(QStringLiteral("dropped cat.png"), "PNG-not-really");

        _api->outcomes = {ScriptedPushApi::answerItem(7)};
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(path)});
        // A point halfway across the screen item and 200 below its top, turned into scene
        // coordinates because the events are sent to the view.
        const QPointF at = _screen->mapToScene(QPointF(_screen->width() / 2, 200));
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&_fixture->view(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&_fixture->view(), &drop);

        // Nothing goes up until the user says yes to what the drop would push.
        QObject* dialog = nullptr;
        // The assignment sits inside the retried condition, so the dialog is looked up again until
        // it exists; the && keeps a null pointer from being asked for its property.
        QTRY_VERIFY((dialog = _fixture->find(QStringLiteral("confirmPushDialog"))) &&
                    dialog->property("opened").toBool());
        QVERIFY(_fixture->find(QStringLiteral("offeredPicture"))->property("visible").toBool());
        QVERIFY(_api->uploadedSizes.isEmpty());
        _fixture->click(
            qobject_cast<QQuickItem*>(_fixture->find(QStringLiteral("confirmPushButton"))));

        // 14 is the length of "PNG-not-really"; the next check compares the bytes themselves.
        QTRY_COMPARE(_api->uploadedSizes, QList<qsizetype>{14});
        QCOMPARE(_api->lastUpload, QByteArray("PNG-not-really"));
        QTRY_COMPARE(_fixture->messageText(), QStringLiteral("PUSHED  #7"));
        QTRY_VERIFY(resultShown());
    }
};

// Items and windows need a GUI application object, which this main creates.
QTEST_MAIN(TestPushScreen)
#include "tst_push_screen.moc"
