#pragma once

#include "picture/picture_fetch.h"
#include "records/item.h"

#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <stop_token>

class DecodedPicture;

// An item's picture on screen: the picture module fetches, decodes and plays it;
// this item asks for it at the size it is shown times the device pixel ratio,
// draws its current frame as a texture, lets it play only while the item is
// visible, on screen and in a shown window, and lets go of a download nobody
// can see.
//
// fit: Contain shows the whole picture inside the item, Cover fills the item
// and crops the overflow. compact: the picture spans the width and the implicit
// height follows its aspect ratio; before the picture is known (and after a
// failure) the implicit height equals the width, a square.
class ItemImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // An Item, or nothing (undefined/null) while the caller has none yet.
    Q_PROPERTY(QVariant item READ itemValue WRITE setItemValue NOTIFY itemChanged)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(Fit fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(qreal aspectRatio READ aspectRatio NOTIFY aspectRatioChanged)
    Q_PROPERTY(QSize decodedSize READ decodedSize NOTIFY frameChanged)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY statusChanged)
    Q_PROPERTY(int currentFrame READ currentFrame NOTIFY frameChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // How long a download may take, in milliseconds, before the picture fails.
    Q_PROPERTY(int deadline READ deadline WRITE setDeadline NOTIFY deadlineChanged)
    // How long a download may go without a byte, in milliseconds.
    Q_PROPERTY(int stallTimeout READ stallTimeout WRITE setStallTimeout NOTIFY deadlineChanged)

public:
    enum Status { Loading, Ready, Failed };
    Q_ENUM(Status)
    enum class Fit { Contain, Cover };
    Q_ENUM(Fit)

    static constexpr qint64 MaxPictureBytes = PictureFetch::Limits{}.maxBytes;

    explicit ItemImage(QQuickItem* parent = nullptr);
    ~ItemImage() override;

    Item item() const { return _item; }
    void setItem(const Item& item);
    QVariant itemValue() const;
    void setItemValue(const QVariant& value);
    QUrl source() const { return _source; }
    void setSource(const QUrl& source);
    Fit fit() const { return _fit; }
    void setFit(Fit fit);
    bool compact() const { return _compact; }
    void setCompact(bool compact);

    Status status() const { return _status; }
    // Width over height of the source picture; 0 until it is known.
    qreal aspectRatio() const { return _aspectRatio; }
    QSize decodedSize() const;
    int frameCount() const;
    int currentFrame() const;
    bool playing() const;
    int deadline() const { return int(_limits.deadline.count()); }
    void setDeadline(int milliseconds);
    int stallTimeout() const { return int(_limits.stall.count()); }
    void setStallTimeout(int milliseconds);

    // Loads a failed picture again.
    Q_INVOKABLE void retry();

signals:
    void itemChanged();
    void sourceChanged();
    void fitChanged();
    void compactChanged();
    void statusChanged();
    void aspectRatioChanged();
    void frameChanged();
    void playingChanged();
    void deadlineChanged();

protected:
    void componentComplete() override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void updatePolish() override;
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData*) override;
    void releaseResources() override;

private:
    QCoro::Task<void> _load(QUrl url, quint64 generation);
    void _take(std::unique_ptr<DecodedPicture> picture);
    void _frameArrived();
    void _restart();
    void _callOff();
    void _setStatus(Status status);
    void _setAspectRatio(qreal ratio);
    void _updateImplicitHeight();
    QSize _targetPixels() const;
    // Where the picture is drawn in the item (inside bars when it is contained).
    QRectF _drawnRect() const;
    bool _onScreen() const;
    bool _inView() const;
    void _updateShown();
    void _updatePlaying();
    void _traceShown();
    void _watchWindow(QQuickWindow* window);

    Item _item;
    QUrl _source;
    Fit _fit = Fit::Contain;
    bool _compact = false;
    Status _status = Loading;
    qreal _aspectRatio = 0;
    PictureFetch::Limits _limits;
    // Each picture asked for counts one up; a load for an older one lets go.
    quint64 _generation = 0;
    // The load in flight, if any: stopping it ends its download at once.
    std::unique_ptr<std::stop_source> _loading;
    // Whether the item and its window were shown when last looked at.
    bool _shown = false;
    // Its download was dropped when it was hidden, or it failed in a way that may
    // pass (a time-out, no connection): it loads again when next shown.
    bool _reloadWhenShown = false;
    // The trace has said this picture is on screen (only with the trace on).
    bool _traced = false;
    std::unique_ptr<DecodedPicture> _picture;
    // The texture no longer shows the picture's current frame.
    bool _frameDirty = false;
    QPointer<QQuickWindow> _window;
};
