#include "status_icon.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The tray icon's pictures: a panel that takes pixels gets the built-in picture at
// every size from 16 to 64 px, whatever icon theme the machine has; the icon
// carries the application's theme name only where the theme knows it.
class TestStatusIcon : public QObject {
    Q_OBJECT

private:
    static constexpr int panelSizes[] = {16, 22, 24, 32, 48, 64};

    // An icon theme named "hicolor" in DIR with the application's icon at SIZES,
    // its folders laid out as the freedesktop hicolor theme lays them out.
    static void writeTheme(const QString& dir, const QList<int>& sizes)
    {
        const QList<int> folders = {16, 22, 24, 32, 48, 64, 128, 256, 512};
        QStringList names;
        QString sections;
        for (int size : folders) {
            const QString name = QStringLiteral("%1x%1/apps").arg(size);
            names << name;
            sections += QStringLiteral("\n[%1]\nSize=%2\nContext=Applications\nType=Threshold\n")
                            .arg(name)
                            .arg(size);
        }
        const QString theme = dir + QStringLiteral("/hicolor");
        QVERIFY(QDir().mkpath(theme));
        QFile index(theme + QStringLiteral("/index.theme"));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write(QStringLiteral("[Icon Theme]\nName=Hicolor\nDirectories=%1\n%2")
                        .arg(names.join(QLatin1Char(',')), sections)
                        .toUtf8());
        index.close();
        for (int size : sizes) {
            const QString folder = theme + QStringLiteral("/%1x%1/apps").arg(size);
            QVERIFY(QDir().mkpath(folder));
            // A picture of the theme's own, told apart from the built-in one.
            QImage picture(size, size, QImage::Format_ARGB32);
            picture.fill(Qt::magenta);
            QVERIFY(picture.save(folder + QStringLiteral("/" QUIB_APP_ID ".png")));
        }
    }

    // What installing the package does on a desktop with GTK: the theme's icon
    // cache is rebuilt, and Qt reads the folders in the cache's order.
    static void writeIconCache(const QString& dir)
    {
        const QString tool =
            QStandardPaths::findExecutable(QStringLiteral("gtk-update-icon-cache"));
        QVERIFY2(!tool.isEmpty(), "gtk-update-icon-cache is missing (tools/install-deps --test)");
        QProcess process;
        process.start(tool, {QStringLiteral("--force"), QStringLiteral("--quiet"),
                             dir + QStringLiteral("/hicolor")});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(QFile::exists(dir + QStringLiteral("/hicolor/icon-theme.cache")));
    }

private slots:
    void picturesWhateverTheTheme_data()
    {
        QTest::addColumn<QList<int>>("themeSizes");
        QTest::addColumn<bool>("iconCache");
        QTest::addColumn<QString>("expectedName");

        const QString id = QStringLiteral(QUIB_APP_ID);
        QTest::newRow("no theme icon") << QList<int>{} << false << QString();
        QTest::newRow("the package's sizes, GTK's icon cache")
            << QList<int>{16, 22, 24, 32, 48, 64, 128, 256, 512} << true << id;
        QTest::newRow("a theme with 22 and 48 px only") << QList<int>{22, 48} << false << id;
    }

    void picturesWhateverTheTheme()
    {
        QFETCH(QList<int>, themeSizes);
        QFETCH(bool, iconCache);
        QFETCH(QString, expectedName);

        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        writeTheme(dir.path(), themeSizes);
        if (iconCache) writeIconCache(dir.path());
        QIcon::setThemeSearchPaths({dir.path()});
        QIcon::setThemeName(QStringLiteral("hicolor"));

        const QIcon icon = statusIcon();
        QCOMPARE(icon.name(), expectedName);
        const QList<QSize> available = icon.availableSizes();
        for (int size : panelSizes) {
            const QSize wanted(size, size);
            QVERIFY2(available.contains(wanted),
                     qPrintable(QStringLiteral("no %1 px picture").arg(size)));
            const QImage shown = icon.pixmap(wanted, 1.0)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QCOMPARE(shown.size(), wanted);
            const QImage builtIn = QImage(QStringLiteral(":/quib/icons/quib-%1.png").arg(size))
                                       .convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QVERIFY2(
                shown == builtIn,
                qPrintable(QStringLiteral("the %1 px picture is not the built-in one").arg(size)));
        }
    }
};

QTEST_MAIN(TestStatusIcon)
#include "tst_status_icon.moc"
