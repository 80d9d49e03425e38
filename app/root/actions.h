#pragma once

#include "picture/picture_fetch.h"
#include "records/item.h"
#include "state/stash_store.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// What can be done to one item from a view: copy its Markdown, page URL or picture,
// drag it out to another program, share it, open its page, stash it or drop it. A view
// that offers these makes one ItemActions of its own and shows its `message`s; the
// object dies with the view, so every step after a wait that needs the view (a stash
// record, a message) is skipped once the view is gone — except for COPY IMAGE and a
// drag out, which take the stash when they start: fetching a picture may outlast
// the view, and the copy or drop still counts as a use. COPY IMAGE still says how it
// ended, through the navigator, once its view is gone. Failures of the clipboard, the
// store or the share service end the action silently; a picture that cannot be
// fetched, and a page that does not open, are the user's to know, and show as a
// failure message.
class ItemActions : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Where stash and drop write; none makes them do nothing.
    Q_PROPERTY(StashStore* stash READ stash WRITE setStash NOTIFY stashChanged)

public:
    using QObject::QObject;

    StashStore* stash() const { return _stash; }
    void setStash(StashStore* stash);

    // Each returns a QML task that resolves when the action is over; stashItem and
    // dropItem resolve with whether the store change completed, openInBrowser with the
    // opener's answer.
    Q_INVOKABLE QCoro::QmlTask copyMarkdown(const Item& item, bool stash = true);
    Q_INVOKABLE QCoro::QmlTask copyUrl(const Item& item);
    // The picture itself: its original bytes, a bitmap of the first frame and a
    // local file holding it. `stash` as for copyMarkdown.
    Q_INVOKABLE QCoro::QmlTask copyImage(const Item& item, bool stash = true);
    // A system drag of the item, started once the current event is handled. It
    // carries the picture's file only when `pictureShown` (the view shows it, so the
    // disk cache holds it). A drop the target took counts as a use, like
    // copyMarkdown with `stash`.
    Q_INVOKABLE void dragOut(const Item& item, bool pictureShown, bool stash = true);
    Q_INVOKABLE QCoro::QmlTask shareItem(const Item& item);
    Q_INVOKABLE QCoro::QmlTask openInBrowser(const Item& item);
    Q_INVOKABLE QCoro::QmlTask stashItem(const Item& item);
    Q_INVOKABLE QCoro::QmlTask dropItem(const Item& item);

    // The same, for C++ callers and tests.
    QCoro::Task<void> copyMarkdownTask(Item item, bool stash);
    QCoro::Task<void> copyUrlTask(Item item);
    QCoro::Task<void> copyImageTask(Item item, bool stash);
    static QCoro::Task<void> shareTask(Item item);
    QCoro::Task<bool> openTask(Item item);
    QCoro::Task<bool> stashTask(Item item);
    QCoro::Task<bool> dropTask(Item item);
    // The bounds of a picture fetched for a copy; the same as a tile's unless a
    // test shortens them.
    void setPictureLimits(const PictureFetch::Limits& limits) { _pictureLimits = limits; }

signals:
    void stashChanged();
    // A transient message for the user; error marks a failure.
    void message(const QString& text, bool error);

private:
    void _drag(const Item& item, bool pictureShown, bool stash);
    // Stashes a dropped item in `store` (if any) and says so while the view lives.
    static QCoro::Task<void> _afterDrop(QPointer<ItemActions> self, QPointer<StashStore> store,
                                        Item item);

    QPointer<StashStore> _stash;
    bool _dragging = false;
    PictureFetch::Limits _pictureLimits;
};
