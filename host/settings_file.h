#pragma once

#include "platform/settings.h"

#include <QSettings>
#include <QThreadPool>
#include <memory>

// The settings in the user's settings file (QSettings, per user, native format):
// the one owner of that file. Every read and write runs on one worker thread, in the
// order asked, because QSettings replaces the whole file and flushes it to disk on
// each write, which takes milliseconds the window should not wait for. The file is
// read once, starting when this is made; a write completes once the file is on disk
// and fails when it could not be written.
//
// The keys are those every earlier version wrote; what those versions stored reads
// as before.
class SettingsFile : public Settings {
    Q_OBJECT
public:
    static constexpr const char* stashKey = "stash.v1";
    // A stash text kept aside goes under this prefix and the time it was kept
    // ("stash.v1.kept.20240307T090501Z"; a later one in the same second adds ".2"
    // and so on). Earlier versions kept one text under "stash.v1.unreadable"; it
    // stays as it is.
    static constexpr const char* keptStashKeyPrefix = "stash.v1.kept.";
    static constexpr const char* windowFrameKey = "QUIBMainWindow/frame";
    static constexpr const char* lastPickFolderKey = "fileSelector/lastFolder";

    // The user's QSettings for organisation "quib", application "quib".
    explicit SettingsFile(QObject* parent = nullptr);
    // A given file in INI format (tests).
    SettingsFile(const QString& fileName, QObject* parent);
    // Waits for the writes already asked for: the one wait on the window's thread,
    // at the end of the run, so that nothing asked for is lost.
    ~SettingsFile() override;

    QString location() const override;
    // Resolves once every write asked for before has landed on disk or failed.
    QCoro::Task<void> written();

protected:
    QCoro::Task<void> save(Field field, Values values) override;
    QCoro::Task<QString> saveAside(QString text) override;

private:
    QCoro::Task<void> _load();
    // Runs on the worker; the QSettings is made there on first use.
    QSettings& _onWorker();
    QString _fileName; // empty: the user's default settings
    QThreadPool _worker;
    std::unique_ptr<QSettings> _settings;
};
