#pragma once

#include "records/item.h"

#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <atomic>
#include <memory>

class DecodedPicture;
class QNetworkReply;

// An item's picture, fetched through the platform's image network (one access
// manager with a disk cache) and drawn as a texture. Decodes at the shown size
// times the device pixel ratio, and plays animated GIF and WebP only while the
// item is visible, on screen and in a shown window.
//
// fit: "contain" shows the whole picture inside the item, "cover" fills the item
// and crops the overflow. compact: the picture spans the width and the implicit
// height follows its aspect ratio; before the picture is known (and after a
// failure) the implicit height equals the width, a square.
class ItemImage : public QQuickItem {
    Q_OBJECT
    QML_ELEMENT
    // An Item, or nothing (undefined/null) while the caller has none yet.
    Q_PROPERTY(QVariant item READ itemValue WRITE setItemValue NOTIFY itemChanged)
    Q_PROPERTY(QUrl source READ source WRITE setSource NOTIFY sourceChanged)
    Q_PROPERTY(QString fit READ fit WRITE setFit NOTIFY fitChanged)
    Q_PROPERTY(bool compact READ compact WRITE setCompact NOTIFY compactChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(qreal aspectRatio READ aspectRatio NOTIFY aspectRatioChanged)
    Q_PROPERTY(QSize decodedSize READ decodedSize NOTIFY frameChanged)
    Q_PROPERTY(int frameCount READ frameCount NOTIFY statusChanged)
    Q_PROPERTY(int currentFrame READ currentFrame NOTIFY frameChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // How long a download may take, in milliseconds, before the picture fails.
    Q_PROPERTY(int deadline READ deadline WRITE setDeadline NOTIFY deadlineChanged)

public:
    enum Status { Loading, Ready, Failed };
    Q_ENUM(Status)

    // The most a picture's encoded bytes may weigh; a larger body is not read
    // to its end and the picture fails. Pictures on the service are far smaller.
    static constexpr qint64 MaxPictureBytes = 16 * 1024 * 1024;

    explicit ItemImage(QQuickItem* parent = nullptr);
    ~ItemImage() override;

    Item item() const { return _item; }
    void setItem(const Item& item);
    QVariant itemValue() const;
    void setItemValue(const QVariant& value);
    QUrl source() const { return _source; }
    void setSource(const QUrl& source);
    QString fit() const { return _fit; }
    void setFit(const QString& fit);
    bool compact() const { return _compact; }
    void setCompact(bool compact);

    Status status() const { return _status; }
    // Width over height of the source picture; 0 until it is known.
    qreal aspectRatio() const { return _aspectRatio; }
    QSize decodedSize() const;
    int frameCount() const;
    int currentFrame() const;
    bool playing() const;
    int deadline() const { return _deadline; }
    void setDeadline(int milliseconds);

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
    QCoro::Task<void> _decodeStill(QSize pixels, quint64 generation);
    void _setReady();
    void _restart();
    void _cancelReply();
    void _setStatus(Status status);
    void _setAspectRatio(qreal ratio);
    void _updateImplicitHeight();
    QSize _targetPixels() const;
    bool _onScreen() const;
    bool _inView() const;
    void _updateOnScreen();
    void _updatePlaying();
    void _watchWindow(QQuickWindow* window);

    Item _item;
    QUrl _source;
    QString _fit = QStringLiteral("contain");
    bool _compact = false;
    Status _status = Loading;
    qreal _aspectRatio = 0;
    quint64 _generation = 0;
    int _deadline = 30000;
    // Whether the item and its window were shown when last looked at.
    bool _shown = false;
    // Its download was dropped when it left the screen, or it failed in a way that
    // may pass (a time-out, no connection): it loads again when next shown.
    bool _reloadWhenShown = false;
    QPointer<QNetworkReply> _reply;
    std::unique_ptr<DecodedPicture> _picture;
    // Set when the current picture is replaced or this item goes, so queued worker
    // decodes for it are skipped.
    std::shared_ptr<std::atomic_bool> _cancelled = std::make_shared<std::atomic_bool>(false);
    // The size a still decode is running for; empty when none is.
    QSize _decoding;
    bool _frameDirty = false;
    bool _wasPlaying = false;
    QPointer<QQuickWindow> _window;
};
