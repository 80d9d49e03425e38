#include "platform_services.h"
#include "state/picture_files.h"
#include "util/cache_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QTemporaryDir>
#include <QTest>

// Where the picture cache and the shared picture files live, named as the program
// names itself, in a cache home of the test's own.
class TestCacheFolder : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> _home;

    QString cache(const QString& below) const { return _home->path() + u'/' + below; }
    void leave(const QString& file)
    {
        QVERIFY(QDir().mkpath(QFileInfo(file).absolutePath()));
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("cached");
    }
    // Where the disk cache of the picture network and a stored picture file go.
    QString diskCacheFolder() const
    {
        DiskCacheImageNetwork network;
        auto* disk = qobject_cast<QNetworkDiskCache*>(network.manager()->cache());
        return disk ? QDir(disk->cacheDirectory()).absolutePath() : QString();
    }
    QString sharedFolder() const
    {
        const QByteArray gif = QByteArray("GIF89a") + QByteArray(20, '\1');
        return QFileInfo(PictureFiles().store(42, gif)).absolutePath();
    }

private slots:
    void initTestCase()
    {
        // As the program names itself: a folder taken from these would be quib/QUIB.
        QCoreApplication::setApplicationName(QStringLiteral("QUIB"));
        QCoreApplication::setOrganizationName(QStringLiteral("quib"));
    }
    void init()
    {
        _home = std::make_unique<QTemporaryDir>();
        QVERIFY(_home->isValid());
        qputenv("XDG_CACHE_HOME", QFile::encodeName(_home->path()));
    }
    void cleanup() { _home.reset(); }

    // The folders are the README's, whatever the program is called.
    void picturesGoBelowQuibQuib()
    {
        QCOMPARE(CacheFolder::path(), cache(QStringLiteral("quib/quib")));
        QCOMPARE(diskCacheFolder(), cache(QStringLiteral("quib/quib/images")));
        QCOMPARE(sharedFolder(), cache(QStringLiteral("quib/quib/shared")));
        QVERIFY(!QFileInfo::exists(cache(QStringLiteral("quib/QUIB"))));
    }

    // A cache from before an upgrade is the one used, with what it holds.
    void anExistingCacheIsKept()
    {
        leave(cache(QStringLiteral("quib/quib/images/data8/seen")));
        QCOMPARE(diskCacheFolder(), cache(QStringLiteral("quib/quib/images")));
        QVERIFY(QFile::exists(cache(QStringLiteral("quib/quib/images/data8/seen"))));
    }

    // What a build named after the program left behind moves over once, whole; it
    // never replaces a folder already in use.
    void aRenamedFolderMovesOverOnlyIntoNothing_data()
    {
        QTest::addColumn<bool>("inUse");
        QTest::newRow("nothing in use") << false;
        QTest::newRow("a folder in use") << true;
    }
    void aRenamedFolderMovesOverOnlyIntoNothing()
    {
        QFETCH(bool, inUse);
        leave(cache(QStringLiteral("quib/QUIB/images/data8/renamed")));
        if (inUse) leave(cache(QStringLiteral("quib/quib/images/data8/seen")));

        QCOMPARE(CacheFolder::path(), cache(QStringLiteral("quib/quib")));
        QCOMPARE(QFile::exists(cache(QStringLiteral("quib/quib/images/data8/renamed"))), !inUse);
        QCOMPARE(QFile::exists(cache(QStringLiteral("quib/QUIB/images/data8/renamed"))), inUse);
        QCOMPARE(QFile::exists(cache(QStringLiteral("quib/quib/images/data8/seen"))), inUse);
        // Asked again, nothing moves.
        QCOMPARE(CacheFolder::path(), cache(QStringLiteral("quib/quib")));
        QCOMPARE(QFile::exists(cache(QStringLiteral("quib/quib/images/data8/renamed"))), !inUse);
    }
};

QTEST_GUILESS_MAIN(TestCacheFolder)
#include "tst_cache_folder.moc"
