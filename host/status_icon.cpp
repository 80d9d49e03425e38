#include "status_icon.h"

#include "app_identity.h"

#include <QIconEngine>
#include <QPainter>

namespace {
// The built-in pictures under the application's theme name. Panels that look
// icons up by name (StatusNotifierItem's IconName) use the installed theme;
// those that take pixels, and XEmbed trays, get exactly the built-in sizes. An
// icon from the theme would not do for those: which of its files Qt picks for a
// size depends on the theme's folders and on the order GTK's icon cache lists
// them in, so a 24 px request can come back as the 22 px file.
class NamedPictures final : public QIconEngine {
public:
    NamedPictures(QString name, QIcon pictures)
        : _name(std::move(name)), _pictures(std::move(pictures))
    {
    }

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override
    {
        _pictures.paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        // At ratio 1: the caller asks for device pixels already.
        return _pictures.pixmap(size, 1.0, mode, state);
    }
    QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        return _pictures.actualSize(size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return _pictures.availableSizes(mode, state);
    }
    QString iconName() override { return _name; }
    bool isNull() override { return _pictures.isNull(); }
    QString key() const override { return QStringLiteral("QuibNamedPictures"); }
    QIconEngine* clone() const override { return new NamedPictures(_name, _pictures); }

private:
    QString _name;
    QIcon _pictures;
};
} // namespace

QIcon builtInStatusIcon()
{
    QIcon icon;
    // 128 serves 64 px at twice the density.
    for (int size : {16, 22, 24, 32, 48, 64, 128})
        icon.addFile(QStringLiteral(":/quib/icons/quib-%1.png").arg(size), QSize(size, size));
    return icon;
}

QIcon statusIcon()
{
    // Named only where the theme has the icon: a name a panel cannot find would
    // leave it without a picture.
    if (!QIcon::hasThemeIcon(AppIdentity::id())) return builtInStatusIcon();
    return QIcon(new NamedPictures(AppIdentity::id(), builtInStatusIcon()));
}
