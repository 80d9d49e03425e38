#pragma once

#include <QCoroTask>
#include <QObject>
#include <QStringList>
#include <optional>

class QWindow;

// The desktop's file chooser through the desktop portal (org.freedesktop.portal
// FileChooser on the session bus): GNOME's, KDE's or whichever chooser the
// desktop's portal backend shows, in its own process.
class PortalFileChooser : public QObject {
    Q_OBJECT
public:
    struct Request {
        QString title;
        QString folder; // where it opens
        QString filterName;
        QStringList patterns; // glob patterns such as "*.png"
        QWindow* parent = nullptr;
    };
    // What came back: a local path, nothing (cancelled), or no answer at all
    // (no portal, or it failed), in which case another chooser should be used.
    struct Answer {
        bool answered = false;
        std::optional<QString> path;
        bool timedOut = false; // no chooser showed up in time (see setPatience)
    };

    explicit PortalFileChooser(QObject* parent = nullptr);

    // How long a chooser may take to show up. A portal can take the call and then
    // show nothing (a backend that hangs); a chooser that shows takes the focus
    // from this application. With no sign of one by then, the request is closed
    // and answered with no answer, so another chooser is used.
    void setPatience(int ms) { _patienceMs = ms; }

    // Whether the session bus has a portal, running or startable on demand.
    static bool available();

    QCoro::Task<Answer> openFile(Request request);

private:
    Answer _giveUp(const QString& handle) const;
    int _patienceMs = 10000;
};
