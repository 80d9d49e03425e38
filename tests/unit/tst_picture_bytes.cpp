#include "picture/decoded_picture.h"
#include "picture/picture_bytes.h"
#include "test_pictures.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

namespace {
// One pixel of each kind the service hosts.
const QByteArray gif =
    QByteArray::fromBase64("R0lGODlhAQABAIAAAAAAAP///yH5BAEAAAAALAAAAAABAAEAAAIBRAA7");
const QByteArray png = QByteArray::fromBase64(
    "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABAQAAAAA3bvkkAAAACklEQVQI12NgAAAAAgAB4iG8MwAAAABJRU5ErkJggg==");
const QByteArray jpeg = QByteArray::fromBase64(
    "/9j/4AAQSkZJRgABAQAAAQABAAD/2wBDAAMCAgICAgMCAgIDAwMDBAYEBAQEBAgGBgUGCQgKCgkICQkKDA8M"
    "CgsOCwkJDRENDg8QEBEQCgwSExIQEw8QEBD/wAALCAABAAEBAREA/8QAFAABAAAAAAAAAAAAAAAAAAAACf/E"
    "ABQQAQAAAAAAAAAAAAAAAAAAAAD/2gAIAQEAAD8AKp//2Q==");
const QByteArray webp =
    QByteArray::fromBase64("UklGRiQAAABXRUJQVlA4IBgAAAAwAQCdASoBAAEAAgA0JaQAA3AA/vv9UAA=");

// The image plugins this process has loaded, by file name.
QSet<QString> loadedImagePlugins()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return {};
    QSet<QString> names;
    static const QRegularExpression plugin(QStringLiteral("/imageformats/([^/\\s]+\\.so)"));
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const QRegularExpressionMatch match = plugin.match(QString::fromLocal8Bit(line));
        if (match.hasMatch()) names.insert(match.captured(1));
    }
    return names;
}
} // namespace

class TestPictureBytes : public QObject {
    Q_OBJECT

private slots:
    // Showing pictures of the four kinds loads those kinds' plugins and no other:
    // every other plugin (TIFF, MNG, ICNS …) and its libraries would stay resident
    // for the whole session. Runs first, before anything here lets Qt guess a kind.
    void onlyTheKindsOwnPluginsAreLoaded()
    {
        DecodedPicture::warmUp();
        for (const QByteArray& bytes : {gif, png, jpeg, webp}) {
            const std::optional<DecodedPicture::Header> header = DecodedPicture::readHeader(bytes);
            QVERIFY(header);
            QCOMPARE(header->size, QSize(1, 1));
            QVERIFY(!DecodedPicture::decodeStill(bytes, header->size).isNull());
            QVERIFY(!PictureBytes::firstFrame(bytes).isNull());
            QVERIFY(!PictureBytes::decode(bytes).isNull());
        }
        const QSet<QString> allowed{QStringLiteral("libqgif.so"), QStringLiteral("libqjpeg.so"),
                                    QStringLiteral("libqwebp.so")};
        const QSet<QString> loaded = loadedImagePlugins();
        QVERIFY2(allowed.contains(loaded), qPrintable(QStringList(loaded.values()).join(u' ')));
    }

    // Bytes of no known kind are still read, by Qt's own guess.
    void anotherKindIsStillRead()
    {
        const QByteArray bmp = plainPicture({2, 3}, Qt::red, "bmp");
        QVERIFY(!PictureBytes::typeOf(bmp));
        const std::optional<DecodedPicture::Header> header = DecodedPicture::readHeader(bmp);
        QVERIFY(header);
        QCOMPARE(header->size, QSize(2, 3));
        QCOMPARE(DecodedPicture::decodeStill(bmp, header->size).pixelColor(1, 1), QColor(Qt::red));
        QCOMPARE(PictureBytes::decode(bmp).size(), QSize(2, 3));
    }
};

QTEST_GUILESS_MAIN(TestPictureBytes)
#include "tst_picture_bytes.moc"
