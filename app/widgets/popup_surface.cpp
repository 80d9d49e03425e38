#include "widgets/popup_surface.h"

#include "util/logging.h"

PopupSurface::PopupSurface(QQuickItem* parent) : QQuickItem(parent) {}

void PopupSurface::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    // A popup's item is put in the window when the popup is shown; by then this
    // item hangs under it.
    if (change != ItemSceneChange || !data.window) return;
    for (QQuickItem* item = parentItem(); item; item = item->parentItem()) {
        if (item->inherits("QQuickPopupItem")) {
            item->setKeepMouseGrab(true);
            item->setKeepTouchGrab(true);
            return;
        }
    }
    qCWarning(lcHost) << "a popup surface outside any popup holds nothing";
}
