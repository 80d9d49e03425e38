#include "api/service_config.h"
#include "loopback_server.h"
#include "platform/platform.h"
#include "platform_services.h"
#include "quib_view_fixture.h"
#include "root/actions.h"
#include "root/app_scope.h"
#include "root/navigator.h"
#include "state/stash_store.h"
#include "test_pictures.h"

#include <QAbstractNetworkCache>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QNetworkAccessManager>
#include <QTemporaryDir>
#include <QThread>

#include <QCoroTask>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

namespace {
// A picture of the given kind, as a service would serve it.
QByteArray pictureBytes(const char* format)
{
    if (qstrcmp(format, "GIF") == 0) {
        // A 1×1 GIF; Qt reads GIF but cannot write it.
        return QByteArray::fromHex("47494638396101000100800000ffffff00000021f90400000000002c"
                                   "00000000010001000002024401003b");
    }
    return plainPicture({6, 4}, Qt::red, format);
}

Item pictureItem(qint64 id, const QString& imageUrl)
{
    return Item(id, imageUrl, imageUrl, QStringLiteral("https://quib.test/i/%1").arg(id),
                QStringLiteral("![LGTM](%1)").arg(imageUrl), std::nullopt);
}

Item makeItem(qint64 id)
{
    return Item(id, QStringLiteral("https://img.test/%1.gif").arg(id),
                QStringLiteral("https://img.test/%1.gif").arg(id),
                QStringLiteral("https://quib.test/i/%1").arg(id),
                QStringLiteral("![LGTM](https://img.test/%1.gif)").arg(id), std::nullopt);
}
} // namespace

// A clipboard that runs a hook while it writes: the moment a view can go away.
class HookedClipboard : public ClipboardService {
public:
    std::function<void()> onWrite;
    QString text;
    QCoro::Task<void> setText(QString value) override
    {
        text = value;
        if (onWrite) onWrite();
        co_return;
    }
};

// The desktop's picture network with its disk cache in a folder of its own,
// registered for as long as it lives.
class PictureNetwork {
public:
    PictureNetwork() : _network(_dir.path()) { Platform::registerImageNetwork(&_network); }
    ~PictureNetwork() { Platform::registerImageNetwork(nullptr); }

private:
    QTemporaryDir _dir;
    DiskCacheImageNetwork _network;
};

// The item's action sheet in the real root view, on platform doubles.
class TestActions : public QObject {
    Q_OBJECT

    // The user's cache folder for this run: picture files are written below it.
    QTemporaryDir _cache;

    std::unique_ptr<QuibViewFixture> _fixture;
    // The ids the navigator reported dropped, each with the message showing then.
    QStringList _dropsSeen;

    StashStore* stash() { return _fixture->app().stash(); }
    QList<qint64> stashIds()
    {
        QList<qint64> ids;
        for (const auto& e : stash()->entries())
            ids << e.item().id();
        return ids;
    }

    // Asks the navigator for the sheet, as the screens do, and waits until it is up.
    QObject* openSheet(const Item& item, bool restash = true)
    {
        _fixture->app().navigator()->showActions(item, restash);
        return _fixture->waitOpened(QStringLiteral("actionSheet"));
    }
    QQuickItem* row(int index) { return _fixture->sheetRow(index); }
    QString rowText(int index, const char* part)
    {
        QQuickItem* r = row(index);
        QObject* text = r ? r->findChild<QObject*>(QLatin1String(part)) : nullptr;
        return text ? text->property("text").toString() : QString();
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CACHE_HOME", _cache.path().toLocal8Bit());
        QCoreApplication::setApplicationName(QStringLiteral("quib"));
        QCoreApplication::setOrganizationName(QStringLiteral("quib"));
        // The page addresses below live on this host.
        ServiceConfig::setCurrent(ServiceConfig::fromSetting(QStringLiteral("quib.test")));
    }

    void init()
    {
        _fixture = std::make_unique<QuibViewFixture>();
        _dropsSeen.clear();
        connect(_fixture->app().navigator(), &Navigator::dropped, this, [this](const Item& item) {
            _dropsSeen << item.idText() + QStringLiteral(" ") + _fixture->messageText();
        });
    }
    void cleanup() { _fixture.reset(); }

    void rowsActAndReport_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("clipboard");
        QTest::addColumn<int>("haptics");
        QTest::addColumn<QList<qint64>>("stashAfter");
        QTest::newRow("copy markdown")
            << 0 << "COPIED  #7"
            << "![LGTM](https://img.test/7.gif)" << 1 << QList<qint64>{7};
        QTest::newRow("copy url") << 1 << "URL COPIED  #7"
                                  << "https://quib.test/i/7" << 1 << QList<qint64>{};
        QTest::newRow("share") << 3 << ""
                               << "" << 0 << QList<qint64>{};
        QTest::newRow("open") << 4 << ""
                              << "" << 0 << QList<qint64>{};
        QTest::newRow("stash") << 5 << "STASHED  #7"
                               << "" << 0 << QList<qint64>{7};
    }
    void rowsActAndReport()
    {
        QFETCH(int, row);
        QFETCH(QString, message);
        QFETCH(QString, clipboard);
        QFETCH(int, haptics);
        QFETCH(QList<qint64>, stashAfter);

        QObject* sheet = openSheet(makeItem(7));
        QVERIFY(sheet);
        QCOMPARE(_fixture->find(QStringLiteral("sheetTitle"))->property("text").toString(),
                 QStringLiteral("#7"));
        QCOMPARE(rowText(4, "rowLabel"),
                 QStringLiteral("OPEN ") + _fixture->app().scope()->serviceUpperHost());
        _fixture->click(this->row(row));

        // The sheet closes first, whatever the row.
        QTRY_VERIFY(!sheet->property("visible").toBool() ||
                    sheet->property("opened").toBool() == false);
        QTRY_COMPARE(_fixture->messageText(), message);
        QCOMPARE(_fixture->platform().clipboard.text, clipboard);
        QCOMPARE(_fixture->platform().haptics.count, haptics);
        QCOMPARE(stashIds(), stashAfter);
        if (row == 3) {
            QCOMPARE(_fixture->platform().share.texts, QStringList{"https://quib.test/i/7"});
            QCOMPARE(_fixture->platform().share.subjects, QStringList{"QUIB #7"});
        }
        if (row == 4)
            QCOMPARE(_fixture->platform().opener.opened,
                     QList<QUrl>{QUrl("https://quib.test/i/7")});
    }

    // A page address comes from the service's reply; the desktop's opener would start
    // a program for a file: address, so only web pages reach it, on any host. A tap
    // that opens nothing (refused, or no program took it) says so.
    void openHandsOnlyWebPagesToTheOpener_data()
    {
        QTest::addColumn<QString>("pageUrl");
        QTest::addColumn<bool>("openerTakesIt");
        QTest::addColumn<QString>("opened"); // empty: nothing handed to the opener
        QTest::addColumn<bool>("failureShown");
        QTest::newRow("https") << "https://quib.test/i/7" << true << "https://quib.test/i/7"
                               << false;
        QTest::newRow("http, www")
            << "http://www.quib.test/i/7" << true << "http://www.quib.test/i/7" << false;
        QTest::newRow("capital host")
            << "https://QUIB.TEST/i/7" << true << "https://quib.test/i/7" << false;
        QTest::newRow("a bar and a blank in the query")
            << "https://quib.test/i/7?a|b c" << true << "https://quib.test/i/7?a%7Cb%20c" << false;
        QTest::newRow("other host")
            << "https://pages.example/quib/7" << true << "https://pages.example/quib/7" << false;
        QTest::newRow("service host as a prefix") << "https://quib.test.other.test/i/7" << true
                                                  << "https://quib.test.other.test/i/7" << false;
        QTest::newRow("no program takes it")
            << "https://quib.test/i/7" << false << "https://quib.test/i/7" << true;
        QTest::newRow("file") << "file:///tmp/evil.desktop" << true << "" << true;
        QTest::newRow("file on the service host")
            << "file://quib.test/tmp/evil.desktop" << true << "" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << true << "" << true;
        QTest::newRow("own scheme") << "quib://quib.test/i/7" << true << "" << true;
        QTest::newRow("ftp") << "ftp://quib.test/i/7" << true << "" << true;
        QTest::newRow("web scheme without a host") << "https:/i/7" << true << "" << true;
        QTest::newRow("relative") << "/i/7" << true << "" << true;
        QTest::newRow("empty") << "" << true << "" << true;
    }
    void openHandsOnlyWebPagesToTheOpener()
    {
        QFETCH(QString, pageUrl);
        QFETCH(bool, openerTakesIt);
        QFETCH(QString, opened);
        QFETCH(bool, failureShown);
        _fixture->platform().opener.answer = openerTakesIt;
        const Item item(7, {}, {}, pageUrl, {}, std::nullopt);
        ItemActions actions;
        QSignalSpy messages(&actions, &ItemActions::message);
        const bool answer = QCoro::waitFor(actions.openTask(item));
        QCOMPARE(answer, !failureShown);
        const QList<QUrl> expected = opened.isEmpty() ? QList<QUrl>{} : QList<QUrl>{QUrl(opened)};
        QCOMPARE(_fixture->platform().opener.opened, expected);
        QCOMPARE(messages.size(), failureShown ? 1 : 0);
        if (failureShown) {
            QCOMPARE(messages.first().at(0).toString(), QStringLiteral("COULD NOT OPEN  #7"));
            QVERIFY(messages.first().at(1).toBool());
        }
    }

    void lastRowFollowsTheStoreWhileOpen()
    {
        QVERIFY(openSheet(makeItem(7)));
        QCOMPARE(rowText(5, "rowLabel"), QStringLiteral("STASH"));
        QCOMPARE(rowText(5, "rowHint"), QStringLiteral("keep it for later"));
        QCoro::waitFor(stash()->addTask(makeItem(7)));
        QTRY_COMPARE(rowText(5, "rowLabel"), QStringLiteral("STASH DROP"));
        QCOMPARE(rowText(5, "rowHint"), QStringLiteral("remove from the stash"));
        QCoro::waitFor(stash()->remove(makeItem(7)));
        QTRY_COMPARE(rowText(5, "rowLabel"), QStringLiteral("STASH"));
    }

    void dropShowsItsMessageThenReportsTheDrop()
    {
        QCoro::waitFor(stash()->addTask(makeItem(7)));
        QVERIFY(openSheet(makeItem(7)));
        _fixture->click(row(5));
        QTRY_COMPARE(_dropsSeen, QStringList{"7 DROPPED  #7"});
        QVERIFY(!stash()->contains(makeItem(7)));
    }

    // Stashing from a sheet reports no drop, so no item screen closes for it.
    void stashReportsNoDrop()
    {
        QVERIFY(openSheet(makeItem(7)));
        _fixture->click(row(5));
        QTRY_COMPARE(_fixture->messageText(), QStringLiteral("STASHED  #7"));
        QCOMPARE(_dropsSeen, QStringList{});
    }

    void copyWithoutRestashLeavesTheStashOrder_data()
    {
        QTest::addColumn<bool>("restash");
        QTest::addColumn<QList<qint64>>("order");
        QTest::newRow("restash") << true << QList<qint64>{7, 9};
        QTest::newRow("no restash") << false << QList<qint64>{9, 7};
    }
    void copyWithoutRestashLeavesTheStashOrder()
    {
        QFETCH(bool, restash);
        QFETCH(QList<qint64>, order);
        QCoro::waitFor(stash()->addTask(makeItem(7)));
        QCoro::waitFor(stash()->addTask(makeItem(9)));
        const auto copiedAt = stash()->entries().at(1).copiedAt();
        QVERIFY(openSheet(makeItem(7), restash));
        _fixture->click(row(0));
        QTRY_COMPARE(_fixture->messageText(), QStringLiteral("COPIED  #7"));
        QCOMPARE(stashIds(), order);
        if (!restash) QCOMPARE(stash()->entries().at(1).copiedAt(), copiedAt);
    }

    // COPY IMAGE puts the served bytes under their own type, a PNG of the first
    // frame and the picture's file on the clipboard, then stashes the item. The file
    // goes as a text/uri-list too (Chromium's paste takes it as itself) for the types
    // comment boxes take; a WebP goes without, so a box gets its PNG.
    void copyImageCarriesThePicture_data()
    {
        QTest::addColumn<QByteArray>("format");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("asUriList");
        QTest::newRow("gif") << QByteArray("GIF") << "image/gif"
                             << "quib-7.gif" << true;
        QTest::newRow("png") << QByteArray("PNG") << "image/png"
                             << "quib-7.png" << true;
        QTest::newRow("jpeg") << QByteArray("JPEG") << "image/jpeg"
                              << "quib-7.jpg" << true;
        QTest::newRow("webp") << QByteArray("WEBP") << "image/webp"
                              << "quib-7.webp" << false;
    }
    void copyImageCarriesThePicture()
    {
        QFETCH(QByteArray, format);
        QFETCH(QString, mimeType);
        QFETCH(QString, fileName);
        QFETCH(bool, asUriList);
        const QByteArray served = pictureBytes(format.constData());
        QVERIFY(!served.isEmpty());
        LoopbackServer server;
        server.on("GET", "/p/7", LoopbackServer::Reply{200, served, "application/octet-stream"});
        PictureNetwork network;
        const Item item = pictureItem(7, server.baseUrl() + "/p/7");

        QVERIFY(openSheet(item));
        QCOMPARE(rowText(2, "rowLabel"), QStringLiteral("COPY IMAGE"));
        QCOMPARE(rowText(2, "rowHint"), QStringLiteral("the picture itself"));
        _fixture->click(row(2));
        QTRY_COMPARE(_fixture->messageText(), QStringLiteral("IMAGE COPIED  #7"));

        const std::shared_ptr<QMimeData> copied = _fixture->platform().clipboard.mimeData;
        QVERIFY(copied);
        QCOMPARE(copied->data(mimeType), served);
        QCOMPARE(copied->formats().constFirst(), mimeType);
        // The bitmap is PNG bytes of its own, never Qt's image data: a platform
        // clipboard holding that re-encodes every image type from it, the original's too.
        QVERIFY(!copied->hasImage());
        // And it is there before anyone asks (the base class's own store): made on
        // request, it would be encoded on the window's thread while another program
        // waits for its paste.
        QVERIFY(copied->QMimeData::formats().contains(QStringLiteral("image/png")));
        const QImage frame = QImage::fromData(copied->data(QStringLiteral("image/png")), "PNG");
        QCOMPARE(frame.size(), format == "GIF" ? QSize(1, 1) : QSize(6, 4));
        // No text: a paste into a text field takes nothing from it, even where the
        // platform's clipboard asks for text/plain of a uri-list.
        for (const QString& form : copied->formats()) {
            QVERIFY2(!form.startsWith(QLatin1String("text/")) || form == "text/uri-list",
                     qPrintable(form));
        }
        QCOMPARE(copied->text(), QString());
        QCOMPARE(copied->data(QStringLiteral("text/plain")), QByteArray());
        const QList<QByteArray> gnome = copied->data("x-special/gnome-copied-files").split('\n');
        QCOMPARE(gnome.size(), 2);
        QCOMPARE(gnome.first(), QByteArray("copy"));
        QCOMPARE(copied->data("application/x-kde4-urilist"), gnome.last() + "\r\n");
        QCOMPARE(copied->hasUrls(), asUriList);
        if (asUriList) QCOMPARE(copied->urls(), QList<QUrl>{QUrl::fromEncoded(gnome.last())});
        const QString file = QUrl::fromEncoded(gnome.last()).toLocalFile();
        QCOMPARE(QFileInfo(file).fileName(), fileName);
        QCOMPARE(QFileInfo(file).absolutePath(),
                 QDir(_cache.path()).absoluteFilePath("quib/quib/shared"));
        QFile written(file);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), served);
        QCOMPARE(stashIds(), QList<qint64>{7});
        QCOMPARE(_fixture->platform().haptics.count, 1);
        QCOMPARE(_fixture->platform().clipboard.text, QString());
    }

    // Offline, a picture seen before is copied from the disk cache; one never seen
    // fails with the usual message and changes nothing. So does a server that
    // answers with something that is not a picture.
    void copyImageOfflineAndFailing_data()
    {
        QTest::addColumn<bool>("fetchedBefore");
        QTest::addColumn<bool>("serverUp");
        QTest::addColumn<QByteArray>("served");
        QTest::addColumn<bool>("copies");
        QTest::newRow("offline, cached") << true << false << pictureBytes("PNG") << true;
        QTest::newRow("offline, never seen") << false << false << pictureBytes("PNG") << false;
        QTest::newRow("not a picture") << false << true << QByteArray("<html>gone</html>") << false;
    }
    void copyImageOfflineAndFailing()
    {
        QFETCH(bool, fetchedBefore);
        QFETCH(bool, serverUp);
        QFETCH(QByteArray, served);
        QFETCH(bool, copies);
        auto server = std::make_unique<LoopbackServer>();
        server->on("GET", "/p/9", LoopbackServer::Reply{200, served, "image/png"});
        PictureNetwork network;
        const Item item = pictureItem(9, server->baseUrl() + "/p/9");
        auto* actions = new ItemActions(this);
        actions->setStash(stash());
        QStringList messages;
        connect(actions, &ItemActions::message, this, [&messages](const QString& text, bool error) {
            messages << text + (error ? " (error)" : "");
        });
        if (fetchedBefore) {
            QCoro::waitFor(actions->copyImageTask(item, false));
            _fixture->platform().clipboard.mimeData.reset();
            messages.clear();
        }
        if (!serverUp) server.reset();

        QCoro::waitFor(actions->copyImageTask(item, true));
        const std::shared_ptr<QMimeData> copied = _fixture->platform().clipboard.mimeData;
        if (copies) {
            QCOMPARE(messages, QStringList{"IMAGE COPIED  #9"});
            QVERIFY(copied);
            QCOMPARE(copied->data("image/png"), served);
            QCOMPARE(stashIds(), QList<qint64>{9});
        } else {
            QCOMPARE(messages,
                     QStringList{"COULD NOT REACH " + _fixture->app().scope()->serviceUpperHost() +
                                 " (error)"});
            QVERIFY(!copied);
            QCOMPARE(stashIds(), QList<qint64>{});
            QCOMPARE(_fixture->platform().haptics.count, 0);
        }
        delete actions;
    }

    // A picture past the size bound behind COPY IMAGE is cut off at the bound,
    // whatever its headers say, while the window's thread is busy too: it ends with
    // a message, nothing on the clipboard and nothing in the disk cache.
    void copyImageOfAnOversizedPictureKeepsNothing_data()
    {
        QTest::addColumn<qint64>("streamed");
        QTest::addColumn<bool>("declareLength");
        QTest::newRow("huge, with its length") << qint64(256) * 1024 * 1024 << true;
        QTest::newRow("huge, without a length") << qint64(256) * 1024 * 1024 << false;
        QTest::newRow("endless") << LoopbackServer::endless << false;
    }
    void copyImageOfAnOversizedPictureKeepsNothing()
    {
        QFETCH(qint64, streamed);
        QFETCH(bool, declareLength);
        LoopbackServer server;
        LoopbackServer::Reply reply{200, pictureBytes("PNG"), "image/png"};
        reply.streamed = streamed;
        reply.declareLength = declareLength;
        server.on("GET", "/p/9", reply);
        QTemporaryDir cacheDir;
        DiskCacheImageNetwork network(cacheDir.path());
        Platform::registerImageNetwork(&network);
        auto* actions = new ItemActions(this);
        actions->setStash(stash());
        QStringList messages;
        connect(actions, &ItemActions::message, this, [&messages](const QString& text, bool error) {
            messages << text + (error ? " (error)" : "");
        });
        const QUrl url(server.baseUrl() + "/p/9");
        bool done = false;
        actions->copyImageTask(pictureItem(9, url.toString()), true).then([&done] { done = true; });
        // The window's thread is busy for a moment while the body pours in.
        QTRY_VERIFY(server.bytesSent() > 0);
        QThread::msleep(1500);
        QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
        qInfo("body bytes sent before the cut: %lld", server.bytesSent());
        QVERIFY2(server.bytesSent() < 40 * 1024 * 1024,
                 qPrintable(QString::number(server.bytesSent())));
        QCOMPARE(messages, QStringList{"IMAGE TOO LARGE (error)"});
        QVERIFY(!_fixture->platform().clipboard.mimeData);
        QCOMPARE(stashIds(), QList<qint64>{});
        QCOMPARE(network.manager()->cache()->metaData(url).isValid(), false);
        QVERIFY2(network.manager()->cache()->cacheSize() < 1024 * 1024,
                 qPrintable(QString::number(network.manager()->cache()->cacheSize())));
        Platform::registerImageNetwork(nullptr);
        delete actions;
    }

    // A picture whose server goes quiet behind COPY IMAGE is given up after a short
    // silence, as a tile's is, and says so; six of them leave room for a seventh.
    void copyImageOfStalledPicturesGivesUp()
    {
        LoopbackServer server;
        LoopbackServer::Reply stalled{200, pictureBytes("PNG"), "image/png"};
        stalled.streamed = 400000;
        stalled.stallAfter = 100000;
        stalled.stallMs = 30000;
        server.on("GET", "/p/stalled", stalled);
        server.on("GET", "/p/8", LoopbackServer::Reply{200, pictureBytes("PNG"), "image/png"});
        PictureNetwork network;
        auto* actions = new ItemActions(this);
        actions->setStash(stash());
        PictureFetch::Limits limits;
        limits.stall = std::chrono::milliseconds(300);
        limits.deadline = std::chrono::seconds(60);
        actions->setPictureLimits(limits);
        QStringList messages;
        connect(actions, &ItemActions::message, this, [&messages](const QString& text, bool error) {
            messages << text + (error ? " (error)" : "");
        });
        int ended = 0;
        for (int i = 0; i < 6; ++i) {
            actions
                ->copyImageTask(
                    pictureItem(9, server.baseUrl() + "/p/stalled?" + QString::number(i)), true)
                .then([&ended] { ++ended; });
        }
        QTRY_COMPARE(server.requests().size(), 6);
        bool copied = false;
        actions->copyImageTask(pictureItem(8, server.baseUrl() + "/p/8"), true).then([&copied] {
            copied = true;
        });
        // Far under the deadline and under the server's silence.
        QTRY_VERIFY_WITH_TIMEOUT(copied && ended == 6, 10000);
        const QString unreachable =
            "COULD NOT REACH " + _fixture->app().scope()->serviceUpperHost() + " (error)";
        QCOMPARE(messages.count(unreachable), 6);
        QCOMPARE(messages.count("IMAGE COPIED  #8"), 1);
        QCOMPARE(stashIds(), QList<qint64>{8});
        delete actions;
    }

    // A picture address on this machine is never read, even when a picture is there.
    void copyImageReadsOnlyWebAddresses()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QFile local(dir.filePath(QStringLiteral("p.png")));
        QVERIFY(local.open(QIODevice::WriteOnly));
        local.write(pictureBytes("PNG"));
        local.close();
        PictureNetwork network;
        auto* actions = new ItemActions(this);
        actions->setStash(stash());
        QStringList messages;
        connect(actions, &ItemActions::message, this,
                [&messages](const QString& text, bool) { messages << text; });

        QCoro::waitFor(actions->copyImageTask(
            pictureItem(9, QUrl::fromLocalFile(local.fileName()).toString()), true));
        QCOMPARE(messages,
                 QStringList{"COULD NOT REACH " + _fixture->app().scope()->serviceUpperHost()});
        QVERIFY(!_fixture->platform().clipboard.mimeData);
        QCOMPARE(stashIds(), QList<qint64>{});
        delete actions;
    }

    void failedClipboardIsSilent()
    {
        _fixture->platform().clipboard.fail = true;
        QVERIFY(openSheet(makeItem(7)));
        _fixture->click(row(0));
        QTest::qWait(100);
        QCOMPARE(_fixture->messageText(), QString());
        QCOMPARE(_fixture->platform().haptics.count, 0);
        QCOMPARE(stash()->count(), 0);
    }

    // A view (and its actions with it) that went away during the wait gets no stash
    // record and no message; the copy itself is done.
    void goneViewSkipsWhatNeedsIt_data()
    {
        QTest::addColumn<bool>("goneDuringCopy");
        QTest::newRow("view stays") << false;
        QTest::newRow("view gone") << true;
    }
    void goneViewSkipsWhatNeedsIt()
    {
        QFETCH(bool, goneDuringCopy);
        HookedClipboard clipboard;
        Platform::registerClipboard(&clipboard);
        auto* actions = new ItemActions;
        actions->setStash(stash());
        QStringList messages;
        connect(actions, &ItemActions::message, this,
                [&messages](const QString& text) { messages << text; });
        if (goneDuringCopy) clipboard.onWrite = [actions] { delete actions; };
        QCoro::waitFor(actions->copyMarkdownTask(makeItem(5), true));
        QCOMPARE(clipboard.text, QStringLiteral("![LGTM](https://img.test/5.gif)"));
        QCOMPARE(stash()->count(), goneDuringCopy ? 0 : 1);
        QCOMPARE(messages, goneDuringCopy ? QStringList{} : QStringList{"COPIED  #5"});
        if (!goneDuringCopy) delete actions;
        Platform::registerClipboard(&_fixture->platform().clipboard);
    }
};

QTEST_MAIN(TestActions)
#include "tst_actions.moc"
