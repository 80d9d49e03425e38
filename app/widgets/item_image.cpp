#include "widgets/item_image.h"
#include "util/startup_trace.h"

#include "api/api_exception.h"
#include "picture/decoded_picture.h"
#include "picture/picture_load.h"
#include "util/async.h"
#include "util/logging.h"
#include "util/memory_trim.h"

#include <QQuickWindow>
#include <QSGImageNode>
#include <cmath>

ItemImage::ItemImage(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

ItemImage::~ItemImage()
{
    _callOff();
    // Tiles and cards go by the dozen while a grid scrolls or the deck turns.
    MemoryTrim::soon();
}

void ItemImage::setItem(const Item& item)
{
    const bool same =
        item.isValid() == _item.isValid() && item == _item && item.imageUrl() == _item.imageUrl();
    _item = item;
    if (same) return;
    emit itemChanged();
    setSource(item.isValid() ? QUrl(item.imageUrl()) : QUrl());
}

QVariant ItemImage::itemValue() const
{
    return _item.isValid() ? QVariant::fromValue(_item) : QVariant();
}

void ItemImage::setItemValue(const QVariant& value)
{
    // Anything but an item (undefined, null) shows nothing.
    setItem(value.metaType() == QMetaType::fromType<Item>() ? value.value<Item>() : Item());
}

void ItemImage::setSource(const QUrl& source)
{
    if (source == _source) return;
    _source = source;
    emit sourceChanged();
    if (isComponentComplete()) _restart();
}

void ItemImage::setFit(Fit fit)
{
    if (fit == _fit) return;
    _fit = fit;
    emit fitChanged();
    polish();
    update();
}

void ItemImage::setCompact(bool compact)
{
    if (compact == _compact) return;
    _compact = compact;
    emit compactChanged();
    _updateImplicitHeight();
    polish();
    update();
}

QSize ItemImage::decodedSize() const
{
    return _picture ? _picture->frame().size() : QSize();
}
int ItemImage::frameCount() const
{
    return _picture ? _picture->frameCount() : 0;
}
int ItemImage::currentFrame() const
{
    return _picture ? _picture->currentFrame() : 0;
}
bool ItemImage::playing() const
{
    return _picture && _picture->playing();
}

void ItemImage::setDeadline(int milliseconds)
{
    if (milliseconds == deadline()) return;
    _limits.deadline = std::chrono::milliseconds(milliseconds);
    emit deadlineChanged();
}

void ItemImage::setStallTimeout(int milliseconds)
{
    if (milliseconds == stallTimeout()) return;
    _limits.stall = std::chrono::milliseconds(milliseconds);
    emit deadlineChanged();
}

void ItemImage::retry()
{
    if (_status == Failed) _restart();
}

void ItemImage::componentComplete()
{
    QQuickItem::componentComplete();
    _updateImplicitHeight();
    _restart();
}

void ItemImage::_restart()
{
    ++_generation;
    _callOff();
    _reloadWhenShown = false;
    _traced = false;
    const bool wasPlaying = playing();
    _picture.reset();
    _frameDirty = true;
    _setAspectRatio(0);
    if (wasPlaying) emit playingChanged();
    emit frameChanged();
    update();
    if (_source.isEmpty()) {
        // No item yet shows the spinner; an item without a picture has failed.
        _setStatus(_item.isValid() ? Failed : Loading);
        return;
    }
    _setStatus(Loading);
    Async::detach(_load(_source, _generation), lcImage, "loading a picture");
}

void ItemImage::_callOff()
{
    if (_loading) _loading->request_stop();
    _loading.reset();
}

QCoro::Task<void> ItemImage::_load(QUrl url, quint64 generation)
{
    QPointer<ItemImage> self(this);
    _loading = std::make_unique<std::stop_source>();
    std::unique_ptr<DecodedPicture> picture;
    bool mayPass = false;
    try {
        picture = co_await PictureLoad::open(url, _limits, _loading->get_token());
    } catch (const PictureFetch::Cancelled&) {
    } catch (const PictureFetch::TooLarge&) {
        qCDebug(lcImage).noquote() << url.toString() << "is over the size limit";
    } catch (const ApiException& e) {
        // The server's own answer: the same again next time.
        qCDebug(lcImage).noquote() << url.toString() << "refused:" << e.text();
    } catch (const TimeoutFailure& e) {
        qCDebug(lcImage).noquote() << url.toString() << "timed out:" << e.text();
        mayPass = true;
    } catch (const NetworkFailure& e) {
        qCDebug(lcImage).noquote() << url.toString() << "not reached:" << e.text();
        mayPass = true;
    } catch (...) {
        // Not a picture that can be read.
        qCDebug(lcImage).noquote() << url.toString() << "is not a picture QUIB can read";
    }
    if (picture) qCDebug(lcImage).noquote() << url.toString() << "loaded";
    if (!self || self->_generation != generation) co_return;
    _loading.reset();
    if (!picture) {
        _setStatus(Failed);
        _reloadWhenShown = mayPass;
        co_return;
    }
    _take(std::move(picture));
}

void ItemImage::_take(std::unique_ptr<DecodedPicture> picture)
{
    _picture = std::move(picture);
    connect(_picture.get(), &DecodedPicture::frameChanged, this, &ItemImage::_frameArrived);
    connect(_picture.get(), &DecodedPicture::failed, this, [this] {
        qCDebug(lcImage).noquote() << _source.toString() << "could not be decoded";
        _setStatus(Failed);
    });
    const QSize size = _picture->sourceSize();
    _setAspectRatio(qreal(size.width()) / qreal(size.height()));
    // Decoded at once when already laid out: the window polishes the newest
    // request first, which would decode a grid's pictures bottom first, the top
    // tile (the newest, and where the eye goes) last. A later layout asks again.
    _picture->showAt(_targetPixels());
    polish();
    // A picture shown a moment ago comes with that frame: shown at once.
    if (_picture && !_picture->frame().isNull()) _frameArrived();
}

void ItemImage::_frameArrived()
{
    _frameDirty = true;
    update();
    emit frameChanged();
    if (!_picture || _picture->frame().isNull()) return;
    // The frame to start from when the same picture is shown again; an animation's
    // first, a still picture's at its latest size.
    if (_status == Loading || !_picture->animated()) PictureLoad::shown(_source, _picture->frame());
    if (_status != Loading) return;
    qCDebug(lcImage).noquote() << _source.toString() << "shown";
    _setStatus(Ready);
    // The deck tab is shown first, so the first picture ready is a deck card's; it
    // is on screen with the next frame.
    StartupTrace::markNextFrame(window(), QStringLiteral("first-card-image"));
    _updatePlaying();
}

void ItemImage::_traceShown()
{
    // "shown:" says the picture is on screen with the frame being made: a picture
    // made ready out of sight (a pager's next page, a hidden tab) is written when
    // it comes into view, which is what the bench times an act by. Looked at as a
    // frame is made, once the views have placed what they made for it (a page is
    // complete, and may be ready, before its pager has placed it).
    if (_traced || _status != Ready || !StartupTrace::enabled() || !_onScreen()) return;
    // Some of the picture itself (not the bars around it) within the window and
    // within what clips it (a pager, a scrolled grid).
    QRectF seen = mapRectToScene(_drawnRect()) & QRectF(QPointF(0, 0), window()->size());
    for (const QQuickItem* at = parentItem(); at; at = at->parentItem()) {
        if (at->clip()) seen &= at->mapRectToScene(at->boundingRect());
    }
    if (seen.isEmpty()) return;
    _traced = true;
    StartupTrace::event(QStringLiteral("shown:") + _source.toString());
}

void ItemImage::updatePolish()
{
    // Not laid out yet: decoded once it has a size. Pictures are decoded on worker
    // threads, so scrolling a grid of large pictures never waits for one.
    if (_picture) _picture->showAt(_targetPixels());
}

QSize ItemImage::_targetPixels() const
{
    if (!_picture) return {};
    const QSizeF source = _picture->sourceSize();
    QSizeF box(width(), height());
    if (_compact && _aspectRatio > 0) box.setHeight(width() / _aspectRatio);
    if (box.width() <= 0 || box.height() <= 0) return {};
    const qreal sx = box.width() / source.width();
    const qreal sy = box.height() / source.height();
    const bool cover = !_compact && _fit == Fit::Cover;
    const qreal dpr = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    // Never decode above the picture's own size; the texture is scaled up instead.
    const qreal scale = std::min(1.0, (cover ? std::max(sx, sy) : std::min(sx, sy)) * dpr);
    return QSize(std::max(1, int(std::lround(source.width() * scale))),
                 std::max(1, int(std::lround(source.height() * scale))));
}

QSGNode* ItemImage::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<QSGImageNode*>(old);
    if (!_picture || _picture->frame().isNull() || _status != Ready || width() <= 0 ||
        height() <= 0) {
        delete node;
        return nullptr;
    }
    if (!node || _frameDirty) {
        // A new frame gets a new node that owns its texture, so the previous
        // frame's texture goes with the previous node.
        delete node;
        node = window()->createImageNode();
        node->setOwnsTexture(true);
        node->setFiltering(QSGTexture::Linear);
        node->setTexture(window()->createTextureFromImage(_picture->frame()));
        _frameDirty = false;
    }
    const QSizeF pixels = _picture->frame().size();
    const QRectF box = boundingRect();
    QRectF source(QPointF(0, 0), pixels);
    if (!_compact && _fit == Fit::Cover) {
        const qreal scale = std::max(box.width() / pixels.width(), box.height() / pixels.height());
        const QSizeF shown(box.width() / scale, box.height() / scale);
        source = QRectF(
            QPointF((pixels.width() - shown.width()) / 2, (pixels.height() - shown.height()) / 2),
            shown);
    }
    node->setRect(_drawnRect());
    node->setSourceRect(source);
    return node;
}

QRectF ItemImage::_drawnRect() const
{
    const QRectF box = boundingRect();
    // Cover and compact fill the box; Contain leaves bars around the picture.
    if (_compact || _fit == Fit::Cover || !_picture || _picture->frame().isNull()) return box;
    const QSizeF pixels = _picture->frame().size();
    const qreal scale = std::min(box.width() / pixels.width(), box.height() / pixels.height());
    const QSizeF shown(pixels.width() * scale, pixels.height() * scale);
    return QRectF(QPointF((box.width() - shown.width()) / 2, (box.height() - shown.height()) / 2),
                  shown);
}

void ItemImage::releaseResources()
{
    // The scene graph dropped our node (window gone); the next node needs a texture.
    _frameDirty = true;
}

void ItemImage::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (newGeometry.width() != oldGeometry.width()) _updateImplicitHeight();
    if (newGeometry.size() != oldGeometry.size()) {
        polish();
        update();
    }
    _updateShown();
}

void ItemImage::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange) {
        _watchWindow(value.window);
        _frameDirty = true;
        polish();
    }
    if (change == ItemVisibleHasChanged || change == ItemSceneChange) _updateShown();
    if (change == ItemDevicePixelRatioHasChanged) polish();
}

void ItemImage::_watchWindow(QQuickWindow* window)
{
    if (_window) disconnect(_window, nullptr, this, nullptr);
    _window = window;
    if (!window) return;
    connect(window, &QWindow::visibilityChanged, this, [this] { _updateShown(); });
    // Scrolling moves us without telling us; each animated frame is a chance to
    // notice that we left or entered the window.
    connect(window, &QQuickWindow::afterAnimating, this, [this] {
        _updateShown();
        _traceShown();
    });
}

bool ItemImage::_onScreen() const
{
    QQuickWindow* win = window();
    if (!win || !win->isVisible() || win->visibility() == QWindow::Minimized) return false;
    if (!isVisible() || width() <= 0 || height() <= 0) return false;
    const QRectF onScene = mapRectToScene(boundingRect());
    return onScene.intersects(QRectF(QPointF(0, 0), win->size()));
}

bool ItemImage::_inView() const
{
    QQuickWindow* win = window();
    return win && win->isVisible() && win->visibility() != QWindow::Minimized && isVisible();
}

void ItemImage::_updateShown()
{
    // Hidden (its screen or tab is not shown, or the window is hidden), not merely
    // scrolled away: a grid drops the tiles it scrolls far away itself, and a
    // tile pushed down by the pictures above it still wants its picture.
    const bool shown = _inView();
    if (shown != _shown) {
        _shown = shown;
        if (!shown && _loading) {
            // A download nobody can see gives its connection to the pictures on
            // screen; it starts again when this item is shown again.
            ++_generation;
            _callOff();
            _reloadWhenShown = true;
        } else if (shown && _reloadWhenShown) {
            _restart();
        }
    }
    _updatePlaying();
}

void ItemImage::_updatePlaying()
{
    if (!_picture || !_picture->animated() || _status != Ready) return;
    const bool play = _onScreen();
    if (play == _picture->playing()) return;
    _picture->setPlaying(play);
    emit playingChanged();
}

void ItemImage::_setStatus(Status status)
{
    if (status == _status) return;
    _status = status;
    if (status == Failed && _picture) {
        // Often told by the picture itself, from within its own signal: it goes
        // once that signal is over, and tells this item nothing more.
        disconnect(_picture.get(), nullptr, this, nullptr);
        _picture.release()->deleteLater();
    }
    _updateImplicitHeight();
    emit statusChanged();
    update();
}

void ItemImage::_setAspectRatio(qreal ratio)
{
    if (ratio == _aspectRatio) return;
    _aspectRatio = ratio;
    emit aspectRatioChanged();
    _updateImplicitHeight();
}

void ItemImage::_updateImplicitHeight()
{
    if (!_compact) return;
    // A square until the picture is shown, so a tile has a height before it arrives.
    const bool known = _status == Ready && _aspectRatio > 0;
    setImplicitHeight(known ? width() / _aspectRatio : width());
}
