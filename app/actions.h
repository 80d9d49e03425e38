#pragma once

#include "records/item.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// What can be done to one item from any screen: copy its Markdown or page URL, share
// it, open its page, stash it or drop it. The QML module `Actions` (the sheet, the
// item screen) calls these; the waiting happens here so that every step after a wait
// can check that the calling view still exists. Failures of the clipboard, the store,
// the share service or the URL opener end the action silently.
//
// `view` is any QML object standing for the calling view; once it is gone, the steps
// that need it (a stash record, a message) are skipped.
class ItemActions : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(ItemActions)
    QML_SINGLETON

public:
    using QObject::QObject;

    // Each returns a QML task that resolves when the action is over; stashItem and
    // dropItem resolve with whether the store change completed (the sheet runs its
    // drop callback only then), openInBrowser with the opener's answer.
    Q_INVOKABLE QCoro::QmlTask copyMarkdown(QObject* view, const Item& item, bool stash = true);
    Q_INVOKABLE QCoro::QmlTask copyUrl(QObject* view, const Item& item);
    Q_INVOKABLE QCoro::QmlTask shareItem(const Item& item);
    Q_INVOKABLE QCoro::QmlTask openInBrowser(const Item& item);
    Q_INVOKABLE QCoro::QmlTask stashItem(QObject* view, const Item& item);
    Q_INVOKABLE QCoro::QmlTask dropItem(QObject* view, const Item& item);

    // The same, for C++ callers and tests.
    static QCoro::Task<void> copyMarkdownTask(QPointer<QObject> view, Item item, bool stash);
    static QCoro::Task<void> copyUrlTask(QPointer<QObject> view, Item item);
    static QCoro::Task<void> shareTask(Item item);
    static QCoro::Task<bool> openTask(Item item);
    static QCoro::Task<bool> stashTask(QPointer<QObject> view, Item item);
    static QCoro::Task<bool> dropTask(QPointer<QObject> view, Item item);

    // Shows a transient message on the application's message host, if there is one.
    static void notify(const QString& text, bool error = false);
    // Shows a transient message on the given host (an object with show(text, error)).
    static void notifyWith(QObject* host, const QString& text, bool error = false);
    // "WORD  #id": the shape of every message about one item.
    static QString itemMessage(const QString& word, const Item& item);
};
