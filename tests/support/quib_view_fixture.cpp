/*
 * Runs the whole app in a shown window and lets C++ tests search it, click it and read its
 * messages. The constructor returns only once the root has loaded and the window is exposed, and
 * ends the program through qFatal otherwise, so the other methods can use the root item without
 * checking it.
 */
#include "quib_view_fixture.h"

#include "root/app_scope.h"

#include <QQmlEngine>
#include <QTest>

QuibViewFixture::QuibViewFixture(QuibApi* api)
    : _platform(std::make_unique<FakePlatform>()), _app(std::make_unique<QuibApp>(nullptr, api)),
      _view(std::make_unique<QQuickView>())
{
    QuibApp::initQml(_view->engine());
    // Must come before setSource(), which creates the root object with these properties.
    _view->setInitialProperties({{QStringLiteral("app"), QVariant::fromValue(_app.get())}});
    _view->setResizeMode(QQuickView::SizeRootObjectToView);
    _view->resize(420, 760);
    _view->setSource(QuibApp::rootUrl());
    if (_view->status() != QQuickView::Ready)
        qFatal("root view did not load: %s", qPrintable(_view->errors().value(0).toString()));
    _view->show();
    if (!QTest::qWaitForWindowExposed(_view.get())) qFatal("root view was not shown");
}

QuibViewFixture::~QuibViewFixture()
{
    // The view goes first: its screens still read the controllers while they close.
    _view.reset();
    _app.reset();
    _platform.reset();
}

QQuickItem* QuibViewFixture::root() const
{
    return _view->rootObject();
}

QQuickItem* QuibViewFixture::showTab(int tab, const char* screenName)
{
    _app->setTab(tab);
    QQuickItem* screen = root()->findChild<QQuickItem*>(QLatin1String(screenName));
    // Lets events posted by the tab switch run before the test looks at the screen.
    QTest::qWait(0);
    return screen;
}

QObject* QuibViewFixture::find(const QString& name) const
{
    // A match below the root wins over one elsewhere in the window.
    if (QObject* found = root()->findChild<QObject*>(name)) return found;
    return _view->contentItem()->findChild<QObject*>(name);
}

QList<QQuickItem*> QuibViewFixture::findItems(const QString& name) const
{
    return root()->findChildren<QQuickItem*>(name);
}

namespace {
QQuickItem* findVisualBelow(QQuickItem* from, const QString& name)
{
    // Goes depth first through childItems(), the visual children, and tests each item before what
    // is below it. Unlike findChild(), it can return the starting item itself.
    if (!from) return nullptr;
    if (from->objectName() == name) return from;
    for (QQuickItem* child : from->childItems()) {
        if (QQuickItem* found = findVisualBelow(child, name)) return found;
    }
    return nullptr;
}
} // namespace

QQuickItem* QuibViewFixture::findVisual(const QString& name) const
{
    return findVisualBelow(_view->contentItem(), name);
}

QQuickItem* QuibViewFixture::sheetRow(int index) const
{
    return findVisual(QStringLiteral("sheetRow%1").arg(index));
}

QObject* QuibViewFixture::waitOpened(const QString& name) const
{
    QObject* popup = nullptr;
    (void)QTest::qWaitFor([&] {
        // Looked up afresh on each try, since the popup may not exist yet. Its opened property
        // turns true only after the enter transition, when its rows have stopped moving.
        popup = find(name);
        return popup && popup->property("opened").toBool();
    });
    return popup && popup->property("opened").toBool() ? popup : nullptr;
}

int QuibViewFixture::pageDepth() const
{
    return root()->findChild<QQuickItem*>(QStringLiteral("pageStack"))->property("depth").toInt();
}

void QuibViewFixture::click(QQuickItem* item)
{
    if (!item) qFatal("click on nothing");
    // The centre is mapped from item to window coordinates: an unscaled 100 by 40 item at (10,
    // 200) is clicked at (60, 220).
    clickAt(item->mapToScene(QPointF(item->width() / 2, item->height() / 2)));
}

void QuibViewFixture::clickAt(QPointF scenePoint)
{
    QTest::mouseClick(_view.get(), Qt::LeftButton, {}, scenePoint.toPoint());
}

QString QuibViewFixture::messageText() const
{
    QObject* host = find(QStringLiteral("messages"));
    return host ? host->property("text").toString() : QString();
}

bool QuibViewFixture::messageIsError() const
{
    QObject* host = find(QStringLiteral("messages"));
    return host && host->property("error").toBool();
}
