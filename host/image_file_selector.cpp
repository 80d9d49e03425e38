#include "image_file_selector.h"

#include "platform/settings.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace {
QStringList imagePatterns()
{
    return {QStringLiteral("*.gif"), QStringLiteral("*.png"), QStringLiteral("*.jpg"),
            QStringLiteral("*.jpeg"), QStringLiteral("*.webp")};
}
} // namespace

ImageFileSelector::ImageFileSelector(Settings* settings, QObject* parent)
    : FileSelector(parent), _settings(settings)
{
}

ImageFileSelector::~ImageFileSelector() = default;

QCoro::Task<std::optional<QString>> ImageFileSelector::pickImage()
{
    // One picker at a time; a second request while it is open picks nothing.
    if (_open) co_return std::nullopt;
    QPointer<ImageFileSelector> self(this);
    const QString title = QStringLiteral("CHOOSE AN IMAGE");
    const QString folder = _lastFolder();

    // The portal first: it is the desktop's own chooser on GNOME, KDE and the
    // wlroots desktops alike, and Qt 6.4 reaches it only from inside a sandbox.
    if (!_portalSilent && PortalFileChooser::available()) {
        _setOpen(true);
        // Built before the co_await: g++ 12 frees temporaries inside one twice.
        PortalFileChooser::Request request{title, folder, QStringLiteral("Images"), imagePatterns(),
                                           _parentWindow};
        const PortalFileChooser::Answer answer = co_await _portal.openFile(request);
        if (!self) co_return std::nullopt;
        if (answer.answered) {
            _setOpen(false);
            if (answer.path) _remember(*answer.path);
            co_return answer.path;
        }
        if (answer.timedOut) _portalSilent = true;
        // No chooser from the portal after all: the dialog below, still held open.
    }

    auto* dialog =
        new QFileDialog(nullptr, title, folder,
                        QStringLiteral("Images (%1)").arg(imagePatterns().join(QLatin1Char(' '))));
    QPointer<QFileDialog> guard(dialog);
    // Not forced to Qt's widgets: a platform theme with a dialog of its own (KDE's,
    // GTK's) shows that one; Qt's dialog is the last resort.
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setWindowModality(Qt::ApplicationModal);
    dialog->winId(); // creates the native window so it can be tied to ours
    if (_parentWindow && dialog->windowHandle())
        dialog->windowHandle()->setTransientParent(_parentWindow);

    _setOpen(true);
    dialog->open();
    const int result = co_await qCoro(dialog, &QFileDialog::finished);
    if (!guard) {
        if (self) self->_setOpen(false);
        co_return std::nullopt;
    }
    const QStringList files = dialog->selectedFiles();
    dialog->deleteLater();
    if (!self) co_return std::nullopt;
    _setOpen(false);
    if (result != QDialog::Accepted || files.isEmpty()) co_return std::nullopt;
    const QString path = files.first();
    _remember(path);
    co_return path;
}

void ImageFileSelector::_remember(const QString& path)
{
    _settings->setLastPickFolder(QFileInfo(path).absolutePath());
}

QString ImageFileSelector::_lastFolder()
{
    const QString saved = _settings->lastPickFolder();
    if (!saved.isEmpty() && QDir(saved).exists()) return saved;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    return QDir(pictures).exists() ? pictures : QDir::homePath();
}

void ImageFileSelector::_setOpen(bool open)
{
    if (_open == open) return;
    _open = open;
    emit openChanged(open);
}
