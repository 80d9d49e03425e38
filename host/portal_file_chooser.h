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
    };

    explicit PortalFileChooser(QObject* parent = nullptr);

    // Whether the session bus has a portal, running or startable on demand.
    static bool available();

    QCoro::Task<Answer> openFile(Request request);
};
