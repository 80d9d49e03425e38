#pragma once

#include <QDBusServiceWatcher>
#include <QObject>
#include <QString>
#include <memory>

// Whether there is a tray to put the icon in, followed for the whole run: a
// StatusNotifierItem host on the session bus (a watcher with a host registered:
// Plasma, waybar, GNOME's AppIndicator extension, Xfce) or, on X11, an XEmbed
// tray (the owner of _NET_SYSTEM_TRAY_S<screen>: trayer, xfce4-panel, ...).
// Panels come and go: one not yet up at login, one switched off, one that
// crashed or restarts. Each appearance of a tray counts as a new one, since the
// icon must be put into it again.
//
// The XEmbed side uses a connection of its own, so its event masks never touch
// the toolkit's.
class TrayWatch : public QObject {
    Q_OBJECT
public:
    // `watchX11`: also follow the XEmbed tray of the X display in $DISPLAY.
    explicit TrayWatch(bool watchX11, QObject* parent = nullptr);
    ~TrayWatch() override;

    bool available() const { return _hostRegistered || _xembedOwner != 0; }
    // Counts the appearances of trays; an icon put in before the latest one must
    // be put in again.
    int generation() const { return _generation; }

signals:
    // Available or not, or a tray replaced by another (generation() moved on).
    void changed();
    // The watcher announced that an item of this process is registered: the
    // tray has it now.
    void ownItemRegistered();

private slots:
    // The watcher's own signals, subscribed by name.
    void _hostRegisteredSignal();
    void _itemRegisteredSignal(const QString& service);

private:
    void _watcherOwnerChanged(const QString& service, const QString& oldOwner,
                              const QString& newOwner);
    void _askForHost();
    void _setHost(bool registered);

    class XEmbed;
    friend class XEmbed;
    void _setXEmbedOwner(quint32 owner);

    QDBusServiceWatcher _busWatch;
    bool _hostRegistered = false;
    quint32 _xembedOwner = 0;
    int _generation = 0;
    // Answers to a host question asked before the watcher changed are stale.
    int _hostQuestion = 0;
    std::unique_ptr<XEmbed> _xembed;
};
