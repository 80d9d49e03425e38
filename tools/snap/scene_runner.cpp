/*
 * Draws one QML scene over the real app and saves the window as a PNG. run() first creates the
 * scene halfway, to read which service and window size it wants, then starts the app against that
 * service, finishes the scene and waits. The waiting keeps the event loop running until the scene
 * says it is ready and pictures have stopped loading. Timeouts only warn; the picture is still
 * taken.
 */
#include "scene_runner.h"

#include "api/service_config.h"
#include "records/item.h"
#include "root/quib_app.h"
#include "service_pool.h"
#include "snap_platform.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QMetaProperty>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <functional>
#include <optional>

namespace {

// Lets the event loop run for `ms` milliseconds.
void pump(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Checks before it waits, so a condition already met costs no time. Between checks the event loop
// runs for 25 ms, so replies and timers go on, and a timeout may be noticed slightly late.
bool waitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        pump(25);
    }
    return true;
}

// Any visible item whose "status" property is an enum at the key "Loading":
// Image, AnimatedImage and the app's own picture item all say so that way.
bool anyLoading(QQuickItem* item)
{
    // A hidden item's children are hidden too, so the whole branch can be skipped.
    if (!item->isVisible()) return false;
    const QMetaObject* meta = item->metaObject();
    const int index = meta->indexOfProperty("status");
    if (index >= 0) {
        const QMetaProperty property = meta->property(index);
        if (property.isEnumType()) {
            // Compared by key, since each type may have its own enum with other numbers.
            // valueToKey() gives null for a value outside the enum.
            const char* key = property.enumerator().valueToKey(property.read(item).toInt());
            if (key && qstrcmp(key, "Loading") == 0) return true;
        }
    }
    const auto children = item->childItems();
    return std::any_of(children.begin(), children.end(), anyLoading);
}

constexpr int minimumWaitMs = 700; // lets the first API replies arrive
constexpr int quietMs = 400;       // no picture download for this long
// The two limits apply one after the other, so a stuck scene waits about 31 s in all: 0.7 + 15 +
// 15 + 0.1.
constexpr int settleTimeoutMs = 15000;
constexpr int readyTimeoutMs = 15000;

} // namespace

SceneRunner::SceneRunner(ServicePool& services, SnapImageNetwork& images, QDir out, QString suffix,
                         QObject* parent)
    : QObject(parent), _services(services), _images(images), _out(std::move(out)),
      _suffix(std::move(suffix))
{
}

bool SceneRunner::_settled(QQuickWindow* window, QObject* scene) const
{
    if (scene->property("ready").isValid() && !scene->property("ready").toBool()) return false;
    // One finished download can set off the next, hence the quiet time. A downloaded picture may
    // still be decoding, which anyLoading() sees.
    return _images.counter()->inFlight() == 0 && _images.counter()->quietFor() >= quietMs &&
           !anyLoading(window->contentItem());
}

bool SceneRunner::run(const QString& sceneFile)
{
    const QString name = QFileInfo(sceneFile).completeBaseName();
    // The app outlives the view, so the root's bindings never see it gone.
    std::optional<QuibApp> app;
    QQuickView view;
    QuibApp::initQml(view.engine());

    // The scene first, without a root: it says which service and window size it wants.
    QQmlComponent component(view.engine(), QUrl::fromLocalFile(sceneFile));
    if (component.isError()) {
        qWarning("snap: %s: %s", qPrintable(name), qPrintable(component.errorString()));
        return false;
    }
    // Properties set between beginCreate() and completeCreate() are in place when
    // Component.onCompleted runs, which is why `missing`, `root` and `app` are set in between.
    QObject* scene = component.beginCreate(view.engine()->rootContext());
    if (!scene) {
        qWarning("snap: %s: %s", qPrintable(name), qPrintable(component.errorString()));
        return false;
    }
    const QString service = scene->property("service").toString();
    const QString baseUrl =
        _services.baseUrl(service.isEmpty() ? QStringLiteral("normal") : service);
    if (baseUrl.isEmpty()) return false;
    // Has to come before app.emplace(), so the app does not start with the previous scene's
    // service.
    ServiceConfig::setCurrent(ServiceConfig::fromSetting(baseUrl));
    const qint64 missingId = 9007199254740993LL;
    const QString missingPicture = baseUrl + QStringLiteral("/no/such/picture.gif");
    const QString missingPage = baseUrl + QStringLiteral("/i/") + QString::number(missingId);
    // An item whose picture the service does not have, for scenes that show a failed
    // picture (their `missing` property).
    const Item missing(missingId, missingPicture, missingPicture, missingPage,
                       QStringLiteral("![QUIB](%1)").arg(missingPicture), std::nullopt);
    if (scene->metaObject()->indexOfProperty("missing") >= 0)
        scene->setProperty("missing", QVariant::fromValue(missing));

    app.emplace();
    view.setColor(Qt::black);
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    // setSource() creates the root, so its initial properties have to be given earlier.
    view.setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(&*app)}});
    view.setSource(QuibApp::rootUrl());
    if (view.status() != QQuickView::Ready) {
        for (const auto& error : view.errors())
            qWarning("snap: %s", qPrintable(error.toString()));
        return false;
    }
    const QSize size(
        scene->property("windowWidth").isValid() ? scene->property("windowWidth").toInt() : 420,
        scene->property("windowHeight").isValid() ? scene->property("windowHeight").toInt()
                                                  : _windowHeight);
    view.resize(size);
    view.show();
    app->start();

    scene->setProperty("root", QVariant::fromValue(view.rootObject()));
    scene->setProperty("app", QVariant::fromValue(&*app));
    // A visual scene needs a parent item in the window, or it would not be drawn.
    if (auto* item = qobject_cast<QQuickItem*>(scene)) item->setParentItem(view.rootObject());
    component.completeCreate();
    if (scene->metaObject()->indexOfMethod("start()") >= 0)
        QMetaObject::invokeMethod(scene, "start");

    // Before the first request goes out nothing is in flight, which could pass for settled.
    pump(minimumWaitMs);
    if (!waitUntil(
            [&] {
                return !scene->property("ready").isValid() || scene->property("ready").toBool();
            },
            readyTimeoutMs))
        qWarning("snap: %s: the scene never said it was ready; drawing it anyway",
                 qPrintable(name));
    if (!waitUntil([&] { return _settled(&view, scene); }, settleTimeoutMs))
        qWarning("snap: %s: pictures were still loading after %d s; drawing it anyway",
                 qPrintable(name), settleTimeoutMs / 1000);
    // One more frame so the last decoded picture is on screen.
    pump(100);

    const QImage image = view.grabWindow();
    const QString file = _out.filePath(name + _suffix + QStringLiteral(".png"));
    // Deleted only after the grab, as a visual scene is part of the picture, and while the root
    // and app it refers to still exist.
    delete scene;
    if (image.isNull() || !image.save(file)) {
        qWarning("snap: %s: cannot write %s", qPrintable(name), qPrintable(file));
        return false;
    }
    qInfo("%s (%dx%d)", qPrintable(file), image.width(), image.height());
    return true;
}
