#pragma once

#include "platform/platform.h"

#include <QHash>
#include <QMimeData>
#include <QStringList>
#include <QUrl>
#include <memory>

// Platform doubles for tests: they record what the app asked for and can be told to fail.

// Settings as a store keeps them, in memory. Loaded at once unless made with
// `loaded` false; then load() or failToLoad() answers for the store.
class MemorySettings : public Settings {
    Q_OBJECT
public:
    explicit MemorySettings(bool loaded = true, QObject* parent = nullptr);
    void load(const Values& values) { finishLoad(values); }
    void failToLoad() { failLoad(QStringLiteral("settings unavailable")); }
    // What reached the store, field by field, and the texts kept aside.
    Values stored;
    QStringList kept;
    bool failWrites = false;
    int writes = 0;

protected:
    QCoro::Task<void> save(Field field, Values values) override;
    QCoro::Task<QString> saveAside(QString text) override;
};

class FakeClipboard : public ClipboardService {
    Q_OBJECT
    Q_PROPERTY(QString text MEMBER text)
    Q_PROPERTY(bool fail MEMBER fail)
public:
    using ClipboardService::ClipboardService;
    QCoro::Task<void> setText(QString text) override;
    // Keeps the last data offered; `text` is not touched by it.
    QCoro::Task<void> setMimeData(QMimeData* data) override;
    // What a paste finds: the last data offered or held.
    const QMimeData* contents() const override { return mimeData.get(); }
    // Holds what another program copied (taking the data), as a paste will find it.
    void hold(QMimeData* data) { mimeData.reset(data); }
    void holdText(const QString& text);
    void holdImage(const QImage& image);
    QString text;
    std::shared_ptr<QMimeData> mimeData;
    bool fail = false;
};

class FakeUrlOpener : public UrlOpener {
    Q_OBJECT
public:
    using UrlOpener::UrlOpener;
    QCoro::Task<bool> open(QUrl url) override;
    QList<QUrl> opened;
    // What the opener answers: false as when no program takes the address.
    bool answer = true;
};

class FakeShare : public ShareService {
    Q_OBJECT
public:
    using ShareService::ShareService;
    QCoro::Task<void> share(QString text, QString subject) override;
    QStringList texts;
    QStringList subjects;
};

class FakeHaptics : public Haptics {
    Q_OBJECT
    Q_PROPERTY(int count MEMBER count)
public:
    using Haptics::Haptics;
    void mediumImpact() override { ++count; }
    int count = 0;
};

class FakeFileSelector : public FileSelector {
    Q_OBJECT
    Q_PROPERTY(QString nextPath MEMBER nextPath)
public:
    using FileSelector::FileSelector;
    QCoro::Task<std::optional<QString>> pickImage() override;
    QString nextPath; // empty: the user cancels
    int picks = 0;
};

class FakeDeepLinkSource : public DeepLinkSource {
    Q_OBJECT
public:
    using DeepLinkSource::DeepLinkSource;
    QCoro::Task<std::optional<QUrl>> launchingLink() override;
    std::optional<QUrl> launching;
    bool fail = false;
    void deliver(const QUrl& link) { emit linkArrived(link); }
};

// All of the above, registered with Platform for the lifetime of this object.
class FakePlatform : public QObject {
    Q_OBJECT
public:
    explicit FakePlatform(QObject* parent = nullptr);
    ~FakePlatform() override;
    MemorySettings settings;
    FakeClipboard clipboard;
    FakeUrlOpener opener;
    FakeShare share;
    FakeHaptics haptics;
    FakeFileSelector files;
    FakeDeepLinkSource links;
};
