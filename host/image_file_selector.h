#pragma once

#include "platform/platform.h"
#include "portal_file_chooser.h"

#include <QPointer>
#include <QWindow>
#include <memory>

class Settings;

// The image picker: the desktop's own file chooser where the desktop provides one,
// Qt's dialog otherwise. A chooser in another process takes activation away from
// the application, so openChanged tells the host to keep its window up meanwhile.
// It remembers the folder of the last pick.
class ImageFileSelector : public FileSelector {
    Q_OBJECT
public:
    // `settings` keeps the last folder; the selector does not own it.
    explicit ImageFileSelector(Settings* settings, QObject* parent = nullptr);
    ~ImageFileSelector() override;

    // How long the desktop portal may take to show its chooser (see
    // PortalFileChooser::setPatience).
    void setPortalPatience(int ms) { _portal.setPatience(ms); }

    // The window the dialog stays on top of.
    void setTransientParent(QWindow* window) { _parentWindow = window; }

    QCoro::Task<std::optional<QString>> pickImage() override;
    bool isOpen() const { return _open; }

signals:
    // While open, the host must not hide its window on loss of activation.
    void openChanged(bool open);

private:
    QString _lastFolder();
    void _remember(const QString& path);
    void _setOpen(bool open);

    PortalFileChooser _portal;
    Settings* _settings;
    QPointer<QWindow> _parentWindow;
    bool _open = false;
    // The portal once let a pick wait with no chooser: from then on Qt's dialog
    // opens at once rather than after the same wait on every pick.
    bool _portalSilent = false;
};
