#pragma once

#include "fake_platform.h"
#include "root/quib_app.h"

#include <QQuickItem>
#include <QQuickView>
#include <memory>

class QuibApi;

// The whole root view (tabs, overlay, messages) in a real window on platform doubles,
// for screen tests written in C++: they fill the controllers directly and then look
// at, and click on, what the screens draw.
class QuibViewFixture {
public:
    // `api` (owned by the app from then on) may be a scripted double.
    explicit QuibViewFixture(QuibApi* api = nullptr);
    ~QuibViewFixture();

    FakePlatform& platform() { return *_platform; }
    QuibApp& app() { return *_app; }
    QQuickView& view() { return *_view; }
    QQuickItem* root() const;

    // Shows the tab and returns the named object below the root (nullptr if none).
    QQuickItem* showTab(int tab, const char* screenName);
    // The first object of that name anywhere in the window (dialogs and sheets too).
    QObject* find(const QString& name) const;
    QList<QQuickItem*> findItems(const QString& name) const;
    // The first item of that name in the window's visual tree: the rows a Repeater
    // makes (the sheet's) have no QObject parent to find them by.
    QQuickItem* findVisual(const QString& name) const;
    // The action sheet's row `index` (0: COPY MARKDOWN).
    QQuickItem* sheetRow(int index) const;
    // Waits until the popup (a sheet, a dialog) of that name is fully open; nullptr
    // if it is not in time.
    QObject* waitOpened(const QString& name) const;
    // How many pages the page stack holds (1: the tabs alone).
    int pageDepth() const;

    // A left click in the middle of the item.
    void click(QQuickItem* item);
    void clickAt(QPointF scenePoint);
    // The message host's text and error flag ("" when none is shown).
    QString messageText() const;
    bool messageIsError() const;

private:
    std::unique_ptr<FakePlatform> _platform;
    std::unique_ptr<QuibApp> _app;
    std::unique_ptr<QQuickView> _view;
};
