#pragma once

#include "platform/platform.h"

#include <QList>
#include <QUrl>
#include <optional>

// The deep-link source of the desktop host: the launching link comes from the
// command line, later ones from a second launch (see InstanceChannel). A link that
// arrives before the app library has subscribed is kept and delivered, in order,
// as soon as it does, so a link sent during start-up is not lost.
class LocalDeepLinkSource : public DeepLinkSource {
    Q_OBJECT
public:
    // Links waiting for a subscriber beyond this many are dropped, oldest first.
    static constexpr int maxPending = 32;

    explicit LocalDeepLinkSource(std::optional<QUrl> launching, QObject* parent = nullptr);

    QCoro::Task<std::optional<QUrl>> launchingLink() override;

    // Passes an arriving link to the subscriber, or keeps it until there is one.
    void offer(const QUrl& link);
    int pendingCount() const { return int(_pending.size()); }

protected:
    void connectNotify(const QMetaMethod& signal) override;

private:
    void _flush();

    std::optional<QUrl> _launching;
    QList<QUrl> _pending;
};
