#pragma once

#include "api/quib_api.h"
#include "records/item.h"
#include "state/push_file.h"

#include <QCoroQmlTask>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

// The live state of the push tab: the text of the URL field, whether a push runs,
// and the outcome of the last one. It belongs to the screen and dies with it; a push
// still running then ends without touching anything and without a message.
// Outcomes are told through message(); the screen turns them into notifications.
// Pushes go to the service client in `api`; without one a push fails as unreachable.
class PushState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QuibApi* api READ api WRITE setApi NOTIFY apiChanged)
    Q_PROPERTY(QString url READ url WRITE setUrl NOTIFY urlChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool hasPushed READ hasPushed NOTIFY hasPushedChanged)
    Q_PROPERTY(Item pushed READ pushedOrInvalid NOTIFY pushedChanged)
    Q_PROPERTY(bool pushedWithoutItem READ pushedWithoutItem NOTIFY pushedWithoutItemChanged)
    Q_PROPERTY(Offer offer READ offer NOTIFY offerChanged)
    Q_PROPERTY(QString offeredAddress READ offeredAddress NOTIFY offerChanged)
    Q_PROPERTY(QUrl offeredPicture READ offeredPicture NOTIFY offerChanged)
    // The desktop's paste keys, for the tab's paste shortcut. (QML's own StandardKey
    // is a value type that the linter of Qt 6.4 cannot resolve.)
    Q_PROPERTY(QVariantList pasteKeys READ pasteKeys CONSTANT)

public:
    // What a paste or a drop handed over and waits for the user's yes: nothing is
    // published by a stray Ctrl+V or a slipped drop.
    enum class Offer { None, Picture, Address };
    Q_ENUM(Offer)

    // 10 × 1024 × 1024: a file of exactly this size is still accepted.
    static constexpr qint64 maxUploadBytes = 10 * 1024 * 1024;
    // A pasted bitmap is sent as PNG, often far smaller: read up to a 4K screen's
    // worth of 32-bit pixels and more, and refused beyond.
    static constexpr qint64 maxPastedBitmapBytes = 64 * 1024 * 1024;
    // Pasted text and link lists: a link is at most 8,000 bytes, so anything
    // far longer is no address and is not read on.
    static constexpr qint64 maxPastedTextBytes = 64 * 1024;

    using Action = std::function<QCoro::Task<std::optional<Item>>(QuibApi*)>;

    explicit PushState(QObject* parent = nullptr);

    QuibApi* api() const { return _api; }
    void setApi(QuibApi* api);
    QString url() const { return _url; }
    void setUrl(const QString& url);
    bool busy() const { return _busy; }
    bool hasPushed() const { return _pushed.has_value(); }
    const std::optional<Item>& pushed() const { return _pushed; }
    Item pushedOrInvalid() const { return _pushed.value_or(Item()); }
    bool pushedWithoutItem() const { return _pushedWithoutItem; }
    Offer offer() const { return _offer; }
    QString offeredAddress() const
    {
        return _offer == Offer::Address ? _offeredAddress : QString();
    }
    // The offered picture as a data: address, for the confirmation to show it.
    QUrl offeredPicture() const;
    static QVariantList pasteKeys();

    // None of these coroutines throws: every outcome ends as state and a message.
    // Pushes the address in the field, trimmed; an empty field sends nothing.
    QCoro::Task<void> submitUrlTask();
    // Lets the user pick an image file and uploads it.
    QCoro::Task<void> pickAndUploadTask();
    // Uploads a file the user picked.
    QCoro::Task<void> uploadPathTask(QString path);
    // A dropped link: a local file is offered as a picture, a web address as a URL.
    QCoro::Task<void> dropUrlTask(QUrl url);
    // Ctrl+V: an image or an image file on the clipboard is offered as a picture;
    // text that looks like a web address is offered as an address.
    QCoro::Task<void> pasteClipboardTask();
    // The user said yes to the offer: a picture is uploaded, an address fills the
    // field and is pushed. Without an offer nothing happens.
    QCoro::Task<void> confirmOfferTask();
    // The user said no: the offer is forgotten and nothing is sent.
    Q_INVOKABLE void cancelOffer();

    // The same for QML; each resolves when its task is over.
    Q_INVOKABLE QCoro::QmlTask submitUrl();
    Q_INVOKABLE QCoro::QmlTask pickAndUpload();
    Q_INVOKABLE QCoro::QmlTask dropUrl(const QUrl& url);
    Q_INVOKABLE QCoro::QmlTask pasteClipboard();
    Q_INVOKABLE QCoro::QmlTask confirmOffer();

signals:
    // After any change of busy, hasPushed, pushed or pushedWithoutItem.
    void changed();
    void apiChanged();
    void urlChanged();
    void busyChanged();
    void hasPushedChanged();
    void pushedChanged();
    void pushedWithoutItemChanged();
    void offerChanged();
    // A transient message for the user; error marks a failure.
    void message(const QString& text, bool error);
    // The field should give up the keyboard focus (a URL push starts).
    void focusReleased();

private:
    // Runs one push with the service client in `api`.
    QCoro::Task<void> _run(Action action);
    QCoro::Task<void> _pushUrl(QString url);
    QCoro::Task<void> _uploadRead(PushFile file);
    QCoro::Task<void> _offerPath(QString path);
    QCoro::Task<void> _offerImage(QImage image);
    // A read file becomes the offer; one too big is refused with a message.
    void _offerRead(PushFile file);
    void _offerAddress(const QString& address);
    void _setOffer(Offer offer, QByteArray bytes, QString address);

    // Sets the outcome fields, announcing each that changed, then changed().
    void _setOutcome(bool busy, std::optional<Item> pushed, bool pushedWithoutItem);

    QPointer<QuibApi> _api;
    QString _url;
    bool _busy = false;
    std::optional<Item> _pushed;
    bool _pushedWithoutItem = false;
    Offer _offer = Offer::None;
    QByteArray _offeredBytes;
    QString _offeredAddress;
};
