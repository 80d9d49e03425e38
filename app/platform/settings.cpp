/*
 * Keeps a few values in memory and merges a later load into them without undoing what was set
 * meanwhile. A setter that takes effect updates the value, notes the field in _setHere and hands a
 * copy to save(); finishLoad() skips the noted fields. finishLoad() and failLoad() both end by
 * emitting loadedChanged, which wakes a waiting loaded().
 */
#include "platform/settings.h"

#include "util/async.h"
#include "util/logging.h"

#include <QCoroSignal>
#include <QPointer>
#include <stdexcept>

Settings::Settings(QObject* parent) : QObject(parent), _loaded(true) {}

Settings::Settings(Unloaded, QObject* parent) : QObject(parent), _loaded(false) {}

QCoro::Task<void> Settings::loaded()
{
    // The object may be destroyed during the wait, so this guard is checked before members are
    // read again.
    QPointer<Settings> self(this);
    if (!_loaded) co_await qCoro(this, &Settings::loadedChanged);
    if (!self) throw std::runtime_error("the settings are gone");
    if (!_loadError.isEmpty()) throw std::runtime_error(_loadError.toStdString());
}

void Settings::finishLoad(const Values& stored)
{
    if (_loaded) return;
    if (!_setHere.contains(Field::stash) && stored.stash != _values.stash) {
        _values.stash = stored.stash;
        emit stashChanged();
    }
    if (!_setHere.contains(Field::windowFrame) && stored.windowFrame != _values.windowFrame) {
        _values.windowFrame = stored.windowFrame;
        emit windowFrameChanged();
    }
    if (!_setHere.contains(Field::lastPickFolder) &&
        stored.lastPickFolder != _values.lastPickFolder) {
        _values.lastPickFolder = stored.lastPickFolder;
        emit lastPickFolderChanged();
    }
    // Set before the signal, so whoever it wakes sees the load as finished.
    _loaded = true;
    emit loadedChanged();
}

void Settings::failLoad(const QString& why)
{
    if (_loaded) return;
    // loaded() recognises a failure by a non-empty _loadError, so an empty reason would pass for
    // success.
    _loadError = why.isEmpty() ? QStringLiteral("the settings cannot be read") : why;
    _loaded = true;
    emit loadedChanged();
}

void Settings::setWindowFrame(const QRect& frame)
{
    if (frame == _values.windowFrame) return;
    _values.windowFrame = frame;
    emit windowFrameChanged();
    // Not waited for: a lost frame costs only where the next run opens the window.
    _storeLater(Field::windowFrame, "storing the window's frame");
}

void Settings::setLastPickFolder(const QString& folder)
{
    if (folder == _values.lastPickFolder) return;
    _values.lastPickFolder = folder;
    emit lastPickFolderChanged();
    _storeLater(Field::lastPickFolder, "storing the last picked folder");
}

QCoro::Task<void> Settings::setStash(QString text)
{
    const bool changed = _values.stash != text;
    _values.stash = text;
    // Noted even for an unchanged text, and before the write, so a load finishing meanwhile cannot
    // replace it.
    if (!_setHere.contains(Field::stash)) _setHere.append(Field::stash);
    if (changed) emit stashChanged();
    co_await save(Field::stash, _values);
}

QCoro::Task<QString> Settings::keepStashAside(QString text)
{
    co_return co_await saveAside(std::move(text));
}

void Settings::_storeLater(Field field, const char* what)
{
    if (!_setHere.contains(field)) _setHere.append(field);
    // save() takes the values by copy, so a later setter cannot alter a pending write.
    Async::detach(save(field, _values), lcHost, what);
}

QCoro::Task<void> Settings::save(Field, Values)
{
    co_return;
}

QCoro::Task<QString> Settings::saveAside(QString)
{
    co_return QString();
}
