/*
 * Tests PushState without a screen: typed addresses, picked files, drops and pastes go in, and the
 * scripted API records what would have been sent. A typed address or a picked file is pushed
 * directly, while a drop or paste first becomes an offer that confirmOfferTask pushes and
 * cancelOffer discards. Tasks are usually waited for to their end; where a push has to be seen
 * half way, hold keeps it open until release. What the user would be told is read from a spy on
 * the message signal, and platform, API, state and spy are built anew for each test.
 */
#include "api/service_config.h"
#include "fake_platform.h"
#include "scripted_push_api.h"
#include "state/push_state.h"
#include "test_pictures.h"

#include <QClipboard>
#include <QCoroTask>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

// Needed so that an outcome, which may be a lambda that throws, can be a column of a data table.
Q_DECLARE_METATYPE(ScriptedPushApi::Outcome)

namespace {
// Messages are shown in capitals, so the expected host is written that way too.
const QString host = QStringLiteral("QUIB.TEST");
}

class TestPushState : public QObject {
    Q_OBJECT

    std::unique_ptr<FakePlatform> _platform;
    std::unique_ptr<ScriptedPushApi> _api;
    std::unique_ptr<PushState> _state;
    std::unique_ptr<QSignalSpy> _messages;
    QTemporaryDir _dir;

    // The message signal carries the text first and the error flag second; with no message so far
    // this gives a null string.
    QString lastMessage() const
    {
        return _messages->isEmpty() ? QString() : _messages->last().at(0).toString();
    }
    // False also when no message came at all, so tests that expect a successful message check its
    // text or the message count as well.
    bool lastWasError() const { return !_messages->isEmpty() && _messages->last().at(1).toBool(); }

    // The size is part of the name, so files of different sizes do not overwrite each other within
    // the shared folder. The file is closed on return and can then be read by the code under test.
    QString fileOfSize(qint64 size)
    {
        const QString path = _dir.filePath(QStringLiteral("image-%1.bin").arg(size));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly)) qFatal("cannot write %s", qPrintable(path));
        file.write(QByteArray(size, 'x'));
        return path;
    }

    // Ctrl+V, then the user's yes.
    void pasteAndConfirm()
    {
        // The offer exists only once the paste has finished, so the two tasks are waited for in
        // turn. If the paste led to no offer, the confirmation has nothing to send, which the
        // refused rows below rely on.
        QCoro::waitFor(_state->pasteClipboardTask());
        QCoro::waitFor(_state->confirmOfferTask());
    }

private slots:

    void init()
    {
        _platform = std::make_unique<FakePlatform>();
        _api = std::make_unique<ScriptedPushApi>();
        _state = std::make_unique<PushState>();
        _state->setApi(_api.get());
        // Attached last, so it counts only what the test itself causes.
        _messages = std::make_unique<QSignalSpy>(_state.get(), &PushState::message);
    }

    void cleanup()
    {
        // Taken down in the reverse of the order in init: the spy watches the state, and the state
        // was given a plain pointer to the API.
        _messages.reset();
        _state.reset();
        _api.reset();
        _platform.reset();
    }

    void blankFieldSendsNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("spaces") << QStringLiteral("   ");
        QTest::newRow("white space of all kinds") << QStringLiteral(" \t\n ");
    }
    void blankFieldSendsNothing()
    {
        QFETCH(QString, text);
        QSignalSpy focus(_state.get(), &PushState::focusReleased);
        QSignalSpy changes(_state.get(), &PushState::changed);
        _state->setUrl(text);
        QCoro::waitFor(_state->submitUrlTask());
        QVERIFY(_api->submitted.isEmpty());
        QCOMPARE(_messages->size(), 0);
        QCOMPARE(focus.size(), 0);
        // The spy was in place before setUrl, so this shows that neither setting blank text nor
        // submitting it reports a change.
        QCOMPARE(changes.size(), 0);
        QCOMPARE(_state->url(), text);
    }

    void submitOutcomes_data()
    {
        QTest::addColumn<ScriptedPushApi::Outcome>("outcome");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("error");
        QTest::addColumn<bool>("hasPushed");
        QTest::addColumn<bool>("withoutItem");
        QTest::addColumn<QString>("fieldAfter");

        // The blanks around the address matter: a failed push must leave the field exactly as
        // typed, while the address sent is trimmed.
        const QString typed = QStringLiteral("  https://img.test/a.gif ");
        QTest::newRow("item") << ScriptedPushApi::answerItem(42) << "PUSHED  #42" << false << true
                              << false << QString();
        QTest::newRow("no item") << ScriptedPushApi::answerNothing()
                                 << "PUSHED. IT IS LIVE ON " + host << false << false << true
                                 << QString();
        QTest::newRow("refused") << ScriptedPushApi::refuse(422, "That URL is not an image.")
                                 << "THAT URL IS NOT AN IMAGE." << true << false << false << typed;
        QTest::newRow("unreachable") << ScriptedPushApi::unreachable() << "COULD NOT REACH " + host
                                     << true << false << false << typed;
        // A reply of the wrong shape is told to the user just like a service that cannot be
        // reached.
        QTest::newRow("wrong shape") << ScriptedPushApi::Outcome([]() -> std::optional<Item> {
            throw TypeFailure(QStringLiteral("no id"));
        }) << "COULD NOT REACH " + host
                                     << true << false << false << typed;
        // An int is not derived from std::exception, so only a handler that takes everything can
        // turn this into the usual message.
        QTest::newRow("anything else thrown")
            << ScriptedPushApi::Outcome([]() -> std::optional<Item> { throw 7; })
            << "COULD NOT REACH " + host << true << false << false << typed;
    }
    void submitOutcomes()
    {
        QFETCH(ScriptedPushApi::Outcome, outcome);
        QFETCH(QString, message);
        QFETCH(bool, error);
        QFETCH(bool, hasPushed);
        QFETCH(bool, withoutItem);
        QFETCH(QString, fieldAfter);

        QSignalSpy focus(_state.get(), &PushState::focusReleased);
        _api->outcomes = {outcome};
        _state->setUrl(QStringLiteral("  https://img.test/a.gif "));
        QCoro::waitFor(_state->submitUrlTask());

        QCOMPARE(_api->submitted, QStringList{QStringLiteral("https://img.test/a.gif")});
        // The focus is given up once per accepted submit, whether the push then succeeds or not.
        QCOMPARE(focus.size(), 1);
        QCOMPARE(_messages->size(), 1);
        QCOMPARE(lastMessage(), message);
        QCOMPARE(lastWasError(), error);
        QVERIFY(!_state->busy());
        QCOMPARE(_state->hasPushed(), hasPushed);
        QCOMPARE(_state->pushedWithoutItem(), withoutItem);
        // The item is looked at only when there is one; the other rows have no id to compare.
        if (hasPushed) QCOMPARE(_state->pushedOrInvalid().id(), 42);
        QCOMPARE(_state->url(), fieldAfter);
    }

    // While a push runs the previous result is gone and the screen is busy; if the
    // new push fails, no result comes back.
    void newPushHidesThePreviousResult()
    {
        _api->outcomes = {ScriptedPushApi::answerItem(1)};
        _state->setUrl(QStringLiteral("https://img.test/1.gif"));
        QCoro::waitFor(_state->submitUrlTask());
        QVERIFY(_state->hasPushed());

        _api->hold = true;
        // Scripted before the second push starts, so that this one fails after the first has left
        // a result to hide.
        _api->outcomes = {ScriptedPushApi::unreachable()};
        _state->setUrl(QStringLiteral("https://img.test/2.gif"));
        // A QCoro task starts running when it is called and returns at its first suspension, so
        // the busy state can be checked on the next line without an event loop.
        auto running = _state->submitUrlTask();
        QVERIFY(_state->busy());
        QVERIFY(!_state->hasPushed());
        QVERIFY(!_state->pushedWithoutItem());

        // A second submit or upload while busy is not sent.
        QCoro::waitFor(_state->submitUrlTask());
        // The two are 1.gif and 2.gif; the submit made while busy returned without adding a third.
        QCOMPARE(_api->submitted.size(), 2);

        _api->release();
        QCoro::waitFor(std::move(running));
        QVERIFY(!_state->busy());
        QVERIFY(!_state->hasPushed());
        QCOMPARE(lastMessage(), "COULD NOT REACH " + host);
    }

    // A screen closed during a push: the push ends without a message or a crash.
    void screenGoneDuringPush()
    {
        _api->hold = true;
        _state->setUrl(QStringLiteral("https://img.test/3.gif"));
        auto running = _state->submitUrlTask();
        QVERIFY(_state->busy());
        _messages.reset();
        // The state is destroyed while its own coroutine is suspended in the held push. When
        // release resumes it, the coroutine has to notice this before it touches a member.
        _state.reset();
        _api->release();
        // The task must still come to an end, or this wait would never return.
        QCoro::waitFor(std::move(running));
        QCOMPARE(_api->submitted.size(), 1);
    }

    void uploadSizeLimit_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("sent");
        QTest::newRow("empty file") << qint64(0) << true;
        // The limit is inclusive: 10485760 bytes are sent and 10485761 are refused.
        QTest::newRow("exactly 10 MB") << PushState::maxUploadBytes << true;
        QTest::newRow("one byte more") << PushState::maxUploadBytes + 1 << false;
        QTest::newRow("far too big") << 3 * PushState::maxUploadBytes << false;
    }
    void uploadSizeLimit()
    {
        QFETCH(qint64, size);
        QFETCH(bool, sent);
        _api->outcomes = {ScriptedPushApi::answerItem(9)};
        // The file is written before the picker runs, because the fake picker only hands over this
        // path and the read follows at once.
        _platform->files.nextPath = fileOfSize(size);
        QCoro::waitFor(_state->pickAndUploadTask());
        QCOMPARE(_platform->files.picks, 1);
        QVERIFY(!_state->busy());
        if (sent) {
            QCOMPARE(_api->uploadedSizes, QList<qsizetype>{size});
            QCOMPARE(_api->lastUpload, QByteArray(size, 'x'));
            QCOMPARE(lastMessage(), QStringLiteral("PUSHED  #9"));
            QVERIFY(_state->hasPushed());
        } else {
            QVERIFY(_api->uploadedSizes.isEmpty());
            // Exactly one message: the refusal is told once, and no push outcome follows it.
            QCOMPARE(_messages->size(), 1);
            QCOMPARE(lastMessage(), QStringLiteral("TOO BIG. 10 MB MAX"));
            QVERIFY(lastWasError());
            QVERIFY(!_state->hasPushed());
        }
    }

    // A refused file keeps the last result: nothing was pushed.
    void tooBigLeavesTheResultAlone()
    {
        _api->outcomes = {ScriptedPushApi::answerItem(5)};
        // Ten bytes are well within the limit, so this upload leaves the result that the refused
        // file must not clear.
        _platform->files.nextPath = fileOfSize(10);
        QCoro::waitFor(_state->pickAndUploadTask());
        QVERIFY(_state->hasPushed());
        _platform->files.nextPath = fileOfSize(PushState::maxUploadBytes + 1);
        QCoro::waitFor(_state->pickAndUploadTask());
        QCOMPARE(lastMessage(), QStringLiteral("TOO BIG. 10 MB MAX"));
        QVERIFY(_state->hasPushed());
        // Still the one upload from the first file.
        QCOMPARE(_api->uploadedSizes.size(), 1);
    }

    void pickerEndsQuietly_data()
    {
        QTest::addColumn<QString>("path");
        // A picker closed without a choice is played by a null path.
        QTest::newRow("cancelled") << QString();
        QTest::newRow("unreadable file") << QStringLiteral("/nonexistent/quib/picture.png");
    }
    void pickerEndsQuietly()
    {
        QFETCH(QString, path);
        QSignalSpy changes(_state.get(), &PushState::changed);
        _platform->files.nextPath = path;
        QCoro::waitFor(_state->pickAndUploadTask());
        QCOMPARE(_platform->files.picks, 1);
        QVERIFY(_api->uploadedSizes.isEmpty());
        QCOMPARE(_messages->size(), 0);
        // No change was reported either, so the screen never flickers into its busy look for a
        // file that was not read.
        QCOMPARE(changes.size(), 0);
    }

    void noPickerChangesNothing()
    {
        // Without a registered selector there is nobody to ask for a path, and the task must end
        // by itself instead of using a null pointer.
        Platform::registerFileSelector(nullptr);
        QCoro::waitFor(_state->pickAndUploadTask());
        QVERIFY(_api->uploadedSizes.isEmpty());
        QCOMPARE(_messages->size(), 0);
    }

    // Desktop hand-overs go through the same upload path and the same size rule,
    // once the user has said yes.
    void droppedLinks()
    {
        QCoro::waitFor(_state->dropUrlTask(QUrl::fromLocalFile(fileOfSize(123))));
        QCoro::waitFor(_state->confirmOfferTask());
        QCOMPARE(_api->uploadedSizes, QList<qsizetype>{123});

        QCoro::waitFor(
            _state->dropUrlTask(QUrl::fromLocalFile(fileOfSize(PushState::maxUploadBytes + 1))));
        QCOMPARE(_state->offer(), PushState::Offer::None); // too big is refused, not offered
        // Confirming after a refusal finds no offer, so the count below stays at the one upload of
        // 123 bytes.
        QCoro::waitFor(_state->confirmOfferTask());
        QCOMPARE(_api->uploadedSizes.size(), 1);
        QCOMPARE(lastMessage(), QStringLiteral("TOO BIG. 10 MB MAX"));

        QCoro::waitFor(_state->dropUrlTask(QUrl(QStringLiteral("https://img.test/dropped.gif"))));
        QCoro::waitFor(_state->confirmOfferTask());
        QCOMPARE(_api->submitted, QStringList{QStringLiteral("https://img.test/dropped.gif")});
    }

    // A paste or a drop only offers what it carries: nothing reaches the service
    // until the user confirms, a cancel sends nothing at all, and a confirm sends
    // exactly what was shown.
    void handOversWaitForConfirmation_data()
    {
        // The text in this column selects the branch of handOver that the row runs through.
        QTest::addColumn<QString>("way");
        QTest::addColumn<PushState::Offer>("offer");
        QTest::addColumn<QString>("shownAddress");
        QTest::newRow("dropped file") << "drop file" << PushState::Offer::Picture << QString();
        QTest::newRow("dropped address")
            << "drop address" << PushState::Offer::Address << "https://img.test/d.gif";
        QTest::newRow("pasted image") << "paste image" << PushState::Offer::Picture << QString();
        QTest::newRow("pasted address")
            << "paste address" << PushState::Offer::Address << "https://img.test/p.gif";
    }
    void handOversWaitForConfirmation()
    {
        QFETCH(QString, way);
        QFETCH(PushState::Offer, offer);
        QFETCH(QString, shownAddress);
        // Called twice in each row, once to be cancelled and once to be confirmed, so it sets up
        // its own file, link or clipboard content each time.
        const auto handOver = [&] {
            if (way == u"drop file") {
                QCoro::waitFor(_state->dropUrlTask(QUrl::fromLocalFile(fileOfSize(321))));
            } else if (way == u"drop address") {
                QCoro::waitFor(_state->dropUrlTask(QUrl(shownAddress)));
            } else if (way == u"paste image") {
                QImage image(4, 4, QImage::Format_ARGB32);
                image.fill(Qt::blue);
                _platform->clipboard.holdImage(image);
                QCoro::waitFor(_state->pasteClipboardTask());
            } else {
                _platform->clipboard.holdText(shownAddress);
                QCoro::waitFor(_state->pasteClipboardTask());
            }
        };

        QSignalSpy offers(_state.get(), &PushState::offerChanged);
        handOver();
        QCOMPARE(_state->offer(), offer);
        QCOMPARE(_state->offeredAddress(), shownAddress);
        // Both sides are truth values: for a picture both are false, since the offered picture is
        // not empty, and for an address both are true.
        QCOMPARE(_state->offeredPicture().isEmpty(), offer != PushState::Offer::Picture);
        QCOMPARE(_state->url(), QString()); // the field is not touched by an offer
        QVERIFY(!offers.isEmpty());
        QVERIFY(_api->submitted.isEmpty());
        QVERIFY(_api->uploadedSizes.isEmpty());
        // Waiting for an answer is not a push, so the screen stays usable while an offer is open.
        QVERIFY(!_state->busy());

        _state->cancelOffer();
        QCOMPARE(_state->offer(), PushState::Offer::None);
        QCoro::waitFor(_state->confirmOfferTask()); // a late yes has nothing left to send
        QVERIFY(_api->submitted.isEmpty());
        QVERIFY(_api->uploadedSizes.isEmpty());

        // The same content can be offered again after a cancel; the lists are still empty here, so
        // the counts below belong to this confirmation alone.
        handOver();
        QCoro::waitFor(_state->confirmOfferTask());
        QCOMPARE(_state->offer(), PushState::Offer::None);
        if (offer == PushState::Offer::Address) {
            QCOMPARE(_api->submitted, QStringList{shownAddress});
            QVERIFY(_api->uploadedSizes.isEmpty());
        } else {
            QVERIFY(_api->submitted.isEmpty());
            QCOMPARE(_api->uploadedSizes.size(), 1);
        }
        // No outcome was scripted in this test, and the push ends as accepted without an item.
        QVERIFY(_state->pushedWithoutItem());
    }

    void pasteAnImage()
    {
        // The sides differ, so a picture sent with width and height swapped would be noticed.
        QImage image(8, 6, QImage::Format_ARGB32);
        image.fill(Qt::red);
        _platform->clipboard.holdImage(image);
        pasteAndConfirm();
        QCOMPARE(_api->uploadedSizes.size(), 1);
        // These are the opening bytes of every PNG file. The escape ends before the P because P is
        // no hex digit.
        QVERIFY(_api->lastUpload.startsWith("\x89PNG"));
        QCOMPARE(QImage::fromData(_api->lastUpload).size(), QSize(8, 6));
    }

    // A picture on the clipboard in its own format goes up byte for byte (a GIF keeps
    // its frames), under the same size rule as a file.
    void pasteRawImageBytes_data()
    {
        QTest::addColumn<qsizetype>("size");
        QTest::addColumn<bool>("sent");
        QTest::newRow("small gif") << qsizetype(64) << true;
        // Written as plain numbers, so this row also pins the limit itself: a changed
        // maxUploadBytes would make it or the next row fail.
        QTest::newRow("exactly 10 MB") << qsizetype(10485760) << true;
        QTest::newRow("one byte more") << qsizetype(10485761) << false;
    }
    void pasteRawImageBytes()
    {
        QFETCH(qsizetype, size);
        QFETCH(bool, sent);
        QByteArray gif("GIF89a");
        // Fills up to the wanted size behind the six bytes of the header: for 64 bytes, 58 are
        // added.
        gif += QByteArray(size - gif.size(), '\x2a');
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/gif"), gif);
        _platform->clipboard.hold(data);
        pasteAndConfirm();
        if (sent) {
            QCOMPARE(_api->uploadedSizes, QList<qsizetype>{size});
            // Equal content means the clipboard bytes were not decoded and encoded again, which
            // would lose frames.
            QVERIFY(_api->lastUpload == gif);
        } else {
            QVERIFY(_api->uploadedSizes.isEmpty());
            QCOMPARE(lastMessage(), QStringLiteral("TOO BIG. 10 MB MAX"));
        }
    }

    // A picture only in a form of its own (a bitmap from an older program) is decoded
    // and sent as PNG; a bitmap far over the limit is refused; an unreadable one is
    // not sent.
    void pasteABitmap_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QSize>("sent");
        QTest::addColumn<QString>("message");
        // A real bitmap of 9 by 7 pixels, small enough to be decoded and then recognised by its
        // size after the conversion.
        const QByteArray bmp = plainPicture({9, 7}, Qt::green, "bmp");
        QTest::newRow("bitmap") << bmp << QSize(9, 7) << QString();
        // Two bytes of header on top of the full limit, so the data is over it by 2 bytes. The
        // refusal uses the same words as for a file.
        QTest::newRow("over the bitmap limit")
            << QByteArray("BM") + QByteArray(PushState::maxPastedBitmapBytes, '\0') << QSize()
            << QStringLiteral("TOO BIG. 10 MB MAX");
        // It has the right first letters but cannot be decoded. The empty message means that this
        // row makes no claim about what is said.
        QTest::newRow("not a bitmap") << QByteArray("BMnot really") << QSize() << QString();
    }
    void pasteABitmap()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QSize, sent);
        QFETCH(QString, message);
        auto* data = new QMimeData;
        data->setData(QStringLiteral("image/bmp"), bytes);
        _platform->clipboard.hold(data);
        pasteAndConfirm();
        // A default QSize is -1 by -1 and therefore invalid; such rows expect that nothing is
        // uploaded.
        if (sent.isValid()) {
            QCOMPARE(_api->uploadedSizes.size(), 1);
            QVERIFY(_api->lastUpload.startsWith("\x89PNG"));
            QCOMPARE(QImage::fromData(_api->lastUpload).size(), sent);
        } else {
            QVERIFY(_api->uploadedSizes.isEmpty());
        }
        if (!message.isEmpty()) QCOMPARE(lastMessage(), message);
    }

    void pasteText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("submitted");
        // The blank in front and the line break behind are cut off before the address is offered.
        QTest::newRow("web address") << " https://img.test/p.gif\n"
                                     << QStringList{QStringLiteral("https://img.test/p.gif")};
        QTest::newRow("words") << "looks good to me" << QStringList{};
        // Each part would pass alone, but the text as a whole is not one address, so nothing is
        // offered and neither is picked out.
        QTest::newRow("two addresses")
            << "https://a.test/1.gif https://a.test/2.gif" << QStringList{};
        QTest::newRow("other scheme") << "ftp://a.test/1.gif" << QStringList{};
    }
    void pasteText()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, submitted);
        _platform->clipboard.holdText(text);
        pasteAndConfirm();
        QCOMPARE(_api->submitted, submitted);
        QVERIFY(_api->uploadedSizes.isEmpty());
        QCOMPARE(_state->url(), QString()); // a pushed address leaves the field empty
    }

    void pasteACopiedFile()
    {
        auto* data = new QMimeData;
        // A file copied in a file manager arrives as a local link. It must be read and uploaded as
        // 77 bytes, not submitted as an address.
        data->setUrls({QUrl::fromLocalFile(fileOfSize(77))});
        _platform->clipboard.hold(data);
        pasteAndConfirm();
        QCOMPARE(_api->uploadedSizes, QList<qsizetype>{77});
    }
};

// Images and the clipboard belong to the GUI part of Qt, so an application object of that kind is
// needed.
QTEST_MAIN(TestPushState)
#include "tst_push_state.moc"
