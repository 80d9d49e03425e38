#pragma once

#include "records/item.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

class ItemFeed;

// How the rest of the app reaches what the root view shows over the tabs: transient
// messages, the item screen, an item's action sheet. Anyone may ask; the root view
// connects to the signals once and shows what they ask for. C++ never holds a view.
class Navigator : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the application root; reach it as AppScope.navigator")
    // Whether anything the root view shows over the tabs (a page, an item's sheet) is
    // open. The root view alone writes it; the host reads it to decide what an Escape
    // nothing took means. (A screen's own dialog takes its Escape itself.)
    Q_PROPERTY(bool openOverTabs READ openOverTabs WRITE setOpenOverTabs NOTIFY openOverTabsChanged)

public:
    using QObject::QObject;

    bool openOverTabs() const { return _openOverTabs; }
    void setOpenOverTabs(bool open);

    // A transient message; `error` marks a failure.
    Q_INVOKABLE void showMessage(const QString& text, bool error = false);
    // The item screen over everything, paging through `feed` from `index`. `restash`:
    // COPY MARKDOWN on its sheet records the item in the stash again; `closeOnDrop`:
    // dropping the shown item from the stash closes the screen.
    Q_INVOKABLE void openItem(ItemFeed* feed, int index, bool restash = true,
                              bool closeOnDrop = false);
    // The item's action sheet; `restash` as for openItem.
    Q_INVOKABLE void showActions(const Item& item, bool restash = true);
    // Tells the views that an action sheet dropped `item` from the stash.
    Q_INVOKABLE void reportDropped(const Item& item);

    // "WORD  #id": the shape of every message about one item.
    static QString itemMessage(const QString& word, const Item& item);

signals:
    void openOverTabsChanged();
    void message(const QString& text, bool error);
    void itemRequested(ItemFeed* feed, int index, bool restash, bool closeOnDrop);
    void actionsRequested(const Item& item, bool restash);
    void dropped(const Item& item);

private:
    bool _openOverTabs = false;
};
