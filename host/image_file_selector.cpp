#include "image_file_selector.h"

#include <QCoroSignal>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace {
const QString lastFolderKey = QStringLiteral("fileSelector/lastFolder");
}

ImageFileSelector::ImageFileSelector(QSettings* settings, QObject* parent)
    : FileSelector(parent), _settings(settings)
{
    if (!_settings) {
        _ownSettings = std::make_unique<QSettings>(QStringLiteral("quib"), QStringLiteral("quib"));
        _settings = _ownSettings.get();
    }
}

ImageFileSelector::~ImageFileSelector() = default;

QCoro::Task<std::optional<QString>> ImageFileSelector::pickImage()
{
    // One picker at a time; a second request while it is open picks nothing.
    if (_open) co_return std::nullopt;
    QPointer<ImageFileSelector> self(this);

    auto* dialog = new QFileDialog(nullptr, QStringLiteral("CHOOSE AN IMAGE"), _lastFolder(),
                                   QStringLiteral("Images (*.gif *.png *.jpg *.jpeg *.webp)"));
    QPointer<QFileDialog> guard(dialog);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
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
    _settings->setValue(lastFolderKey, QFileInfo(path).absolutePath());
    co_return path;
}

QString ImageFileSelector::_lastFolder() const
{
    const QString saved = _settings->value(lastFolderKey).toString();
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
