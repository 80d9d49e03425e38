#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

// Put one in a modal popup (its background does): a press that starts anywhere on
// the popup stays the popup's to its end, however far it moves.
//
// Qt offers every press, once an item has taken it, to the pointer handlers of the
// items beneath as well, and a drag handler there (a picture's drag-out, a scroll
// bar's thumb) keeps a passive watch on it. Past the drag distance such a handler
// asks for the press and gets it from an item that does not insist on keeping it.
// A press on a popup's card, title or padding is taken by the popup's own item,
// which does not insist: it would start a drag-out or scroll the list beneath the
// sheet. So this has the popup's item keep what it takes. A control on the popup (a
// row, a button) takes its own press first and refuses a handler the same way.
class PopupSurface : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT

public:
    explicit PopupSurface(QQuickItem* parent = nullptr);

protected:
    void itemChange(ItemChange change, const ItemChangeData& data) override;
};
