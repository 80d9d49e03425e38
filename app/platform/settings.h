#pragma once

#include <QCoroTask>
#include <QObject>
#include <QRect>
#include <QString>
#include <optional>

// What QUIB keeps between runs, each by name and type. The stored values are read
// once, off the window's thread, when the program starts; a getter answers from
// memory at once. A setter changes the value in memory, tells whoever follows it
// (one signal per value, only on a change) and hands the write to the store without
// waiting for it: nothing on the window's thread ever waits for the disk.
//
// Before the stored values are in, getters give the defaults (an invalid frame, no
// folder, no stash); a value set meanwhile wins over the stored one. A stored value
// of the wrong type reads as its default.
//
// This base keeps the values in memory for the run and stores nothing (drawing
// screens, tests); the host's store keeps them in the user's settings file.
class Settings : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool loaded READ isLoaded NOTIFY loadedChanged)
    Q_PROPERTY(QRect windowFrame READ windowFrame WRITE setWindowFrame NOTIFY windowFrameChanged)
    Q_PROPERTY(QString lastPickFolder READ lastPickFolder WRITE setLastPickFolder NOTIFY
                   lastPickFolderChanged)

public:
    // Everything kept, as the store holds it.
    struct Values {
        // The stash's stored text, exactly as written; none: never written.
        std::optional<QString> stash;
        // The window's frame (position and size) when it last moved; invalid: none.
        QRect windowFrame;
        // The folder of the last picked image; empty: none.
        QString lastPickFolder;
    };
    enum class Field { stash, windowFrame, lastPickFolder };

    // In memory only, loaded from the start with the defaults.
    explicit Settings(QObject* parent = nullptr);

    bool isLoaded() const { return _loaded; }
    // Resolves once the stored values are in (at once when they are); throws when
    // they could not be read, in which case the defaults stand.
    QCoro::Task<void> loaded();

    QRect windowFrame() const { return _values.windowFrame; }
    void setWindowFrame(const QRect& frame);
    QString lastPickFolder() const { return _values.lastPickFolder; }
    void setLastPickFolder(const QString& folder);

    std::optional<QString> stash() const { return _values.stash; }
    // Unlike the others, the stash's writes are waited for, by whoever changed the
    // stash, which must tell its user when one fails: resolves once the text is
    // stored, throws when it could not be. Every call writes, changed or not.
    QCoro::Task<void> setStash(QString text);
    // Stores a stash text that did not load whole beside the stash, never over
    // anything kept before; resolves with the name it is kept under (empty: kept
    // nowhere), throws when it could not be kept.
    QCoro::Task<QString> keepStashAside(QString text);

    // Where the values are kept, for a user reading the log (a file's path); empty
    // when there is nothing a user could open.
    virtual QString location() const { return {}; }

signals:
    void loadedChanged();
    void windowFrameChanged();
    void lastPickFolderChanged();
    void stashChanged();

protected:
    // A store starts unloaded and calls finishLoad or failLoad once.
    struct Unloaded {};
    Settings(Unloaded, QObject* parent);
    // Takes the stored values, except those set here in the meantime, and
    // announces each that changed, then the load.
    void finishLoad(const Values& stored);
    void failLoad(const QString& why);

    // Writes `field` as it is in `values` (the values when it was set); resolves
    // once it is stored, throws when it could not be. Writes start in the order
    // they are asked for and must land in that order.
    virtual QCoro::Task<void> save(Field field, Values values);
    virtual QCoro::Task<QString> saveAside(QString text);

private:
    void _storeLater(Field field, const char* what);

    Values _values;
    // The fields set since the start, which the load must not overwrite.
    QList<Field> _setHere;
    bool _loaded;
    QString _loadError;
};
