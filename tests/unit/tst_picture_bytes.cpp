#include "picture/decoded_picture.h"
#include "picture/picture_bytes.h"
#include "test_pictures.h"

#include <QFile>
#include <QPixmap>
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

    // A decoded picture comes in the form the window draws from as it is: the frame
    // an item keeps and its texture (a raster pixmap where the scene is drawn in
    // software) share one buffer, instead of a converted copy of every shown
    // picture. Opaque pixels are RGB32 even where the file could hold transparency.
    void aDecodedPictureIsDrawnWithoutACopy_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QImage::Format>("format");
        QImage clear =
            filledImage({4, 4}, QColor(200, 40, 40)).convertToFormat(QImage::Format_ARGB32);
        clear.setPixelColor(0, 0, QColor(0, 0, 255, 128));
        QImage grey(4, 4, QImage::Format_Grayscale8);
        grey.fill(QColor(90, 90, 90));
        QTest::newRow("opaque PNG with an alpha channel")
            << encodeImage(
                   filledImage({4, 4}, QColor(200, 40, 40)).convertToFormat(QImage::Format_ARGB32),
                   "png")
            << QImage::Format_RGB32;
        QTest::newRow("PNG with transparency")
            << encodeImage(clear, "png") << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("grey PNG") << encodeImage(grey, "png") << QImage::Format_RGB32;
        QTest::newRow("GIF, its pixel transparent") << gif << QImage::Format_ARGB32_Premultiplied;
        QTest::newRow("JPEG") << jpeg << QImage::Format_RGB32;
        QTest::newRow("WebP") << webp << QImage::Format_RGB32;
    }

    void aDecodedPictureIsDrawnWithoutACopy()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QImage::Format, format);
        const QImage plain = PictureBytes::decode(bytes);
        const QImage image = DecodedPicture::decodeStill(bytes, plain.size());
        QCOMPARE(image.format(), format);
        const QImage drawn = QPixmap::fromImage(image).toImage();
        QVERIFY2(drawn.constBits() == image.constBits(), "the pixmap is a copy");
        for (int y = 0; y < plain.height(); ++y) {
            for (int x = 0; x < plain.width(); ++x)
                QCOMPARE(image.pixelColor(x, y), plain.pixelColor(x, y));
        }
    }
};

QTEST_MAIN(TestPictureBytes)
#include "tst_picture_bytes.moc"
