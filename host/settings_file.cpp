#include "settings_file.h"

#include "util/async.h"
#include "util/logging.h"

#include <QCoroFuture>
#include <QDateTime>
#include <QPointer>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>
#include <stdexcept>

namespace {
QString keyOf(const char* key)
{
    return QString::fromLatin1(key);
}

// What a job on the worker found: the values read or the name a text was kept
// under, and why it failed.
struct Outcome {
    Settings::Values values;
    QString keptAs;
    QString error;
    // Stored values of the wrong type, read as their defaults.
    QStringList ignored;
};

// The stash as text whatever QSettings made of it. Every version wrote a string,
// but a hand-edited file may hold a list (a line with commas) or another type:
// its text is still handed on, so that the stash keeps it aside rather than
// writing over it.
QString stashText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QStringList:
        return value.toStringList().join(QStringLiteral(", "));
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

Outcome readAll(QSettings& settings)
{
    Outcome outcome;
    if (settings.status() == QSettings::AccessError) {
        outcome.error =
            QStringLiteral("the settings file %1 cannot be read").arg(settings.fileName());
        return outcome;
    }
    const QVariant stash = settings.value(keyOf(SettingsFile::stashKey));
    if (stash.isValid()) outcome.values.stash = stashText(stash);
    const QVariant frame = settings.value(keyOf(SettingsFile::windowFrameKey));
    if (frame.typeId() == QMetaType::QRect)
        outcome.values.windowFrame = frame.toRect();
    else if (frame.isValid())
        outcome.ignored << keyOf(SettingsFile::windowFrameKey);
    const QVariant folder = settings.value(keyOf(SettingsFile::lastPickFolderKey));
    if (folder.typeId() == QMetaType::QString)
        outcome.values.lastPickFolder = folder.toString();
    else if (folder.isValid())
        outcome.ignored << keyOf(SettingsFile::lastPickFolderKey);
    return outcome;
}

// Writes and flushes; the error, if the file could not be written.
QString writeOut(QSettings& settings, const QString& key, const QVariant& value)
{
    settings.setValue(key, value);
    settings.sync();
    if (settings.status() != QSettings::NoError)
        return QStringLiteral("the settings file %1 cannot be written").arg(settings.fileName());
    return {};
}
} // namespace

SettingsFile::SettingsFile(QObject* parent) : SettingsFile(QString(), parent) {}

SettingsFile::SettingsFile(const QString& fileName, QObject* parent)
    : Settings(Unloaded(), parent), _fileName(fileName)
{
    // One thread, kept for the life of the settings: the jobs run strictly in order,
    // so the load comes first and a later write always lands after an earlier one.
    _worker.setMaxThreadCount(1);
    _worker.setExpiryTimeout(-1);
    Async::detach(_load(), lcHost, "reading the settings");
}

SettingsFile::~SettingsFile()
{
    _worker.waitForDone();
    // Made on the worker, released there too.
    // (Not through a QFuture: its wait may run the job on this thread instead.)
    _worker.start([this] { _settings.reset(); });
    _worker.waitForDone();
}

QSettings& SettingsFile::_onWorker()
{
    if (!_settings) {
        _settings =
            _fileName.isEmpty()
                ? std::make_unique<QSettings>(QStringLiteral("quib"), QStringLiteral("quib"))
                : std::make_unique<QSettings>(_fileName, QSettings::IniFormat);
    }
    return *_settings;
}

QString SettingsFile::location() const
{
    if (!_fileName.isEmpty()) return _fileName;
    // Where QSettings keeps the user's file for this organisation and application,
    // known without opening it (that is the worker's business).
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/quib/quib.conf");
}

QCoro::Task<void> SettingsFile::written()
{
    co_await QtConcurrent::run(&_worker, [] {});
}

QCoro::Task<void> SettingsFile::_load()
{
    QPointer<SettingsFile> self(this);
    QFuture<Outcome> job = QtConcurrent::run(&_worker, [this] { return readAll(_onWorker()); });
    // Only the job's result is used after the wait: these settings may be gone by then.
    const Outcome outcome = co_await job;
    if (!self) co_return;
    for (const QString& key : outcome.ignored)
        qCWarning(lcHost).noquote() << "the setting" << key << "in" << location()
                                    << "is not of its type; it is read as unset";
    if (!outcome.error.isEmpty()) {
        qCWarning(lcHost).noquote() << outcome.error << "; the defaults are used";
        failLoad(outcome.error);
        co_return;
    }
    finishLoad(outcome.values);
}

QCoro::Task<void> SettingsFile::save(Field field, Values values)
{
    QString key;
    QVariant value;
    switch (field) {
    case Field::stash:
        key = keyOf(stashKey);
        value = values.stash.value_or(QString());
        break;
    case Field::windowFrame:
        key = keyOf(windowFrameKey);
        value = values.windowFrame;
        break;
    case Field::lastPickFolder:
        key = keyOf(lastPickFolderKey);
        value = values.lastPickFolder;
        break;
    }
    QFuture<Outcome> job = QtConcurrent::run(&_worker, [this, key, value] {
        Outcome outcome;
        outcome.error = writeOut(_onWorker(), key, value);
        return outcome;
    });
    const Outcome outcome = co_await job;
    if (!outcome.error.isEmpty()) throw std::runtime_error(outcome.error.toStdString());
}

QCoro::Task<QString> SettingsFile::saveAside(QString text)
{
    const QString stem = keyOf(keptStashKeyPrefix) + QDateTime::currentDateTimeUtc().toString(
                                                         QStringLiteral("yyyyMMddTHHmmssZ"));
    QFuture<Outcome> job = QtConcurrent::run(&_worker, [this, stem, text] {
        QSettings& settings = _onWorker();
        // A key of its own for every occasion, chosen where the file is written, so
        // that no kept text is ever written over: a later one in the same second
        // takes the next free number.
        settings.sync();
        Outcome outcome;
        outcome.keptAs = stem;
        for (int n = 2; settings.contains(outcome.keptAs); ++n)
            outcome.keptAs = stem + QLatin1Char('.') + QString::number(n);
        outcome.error = writeOut(settings, outcome.keptAs, text);
        return outcome;
    });
    const Outcome outcome = co_await job;
    if (!outcome.error.isEmpty()) throw std::runtime_error(outcome.error.toStdString());
    co_return outcome.keptAs;
}
