#include "state/picture_files.h"

#include "picture/picture_bytes.h"
#include "records/failure.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {
const QByteArray gif = QByteArray("GIF89a") + QByteArray(20, '\1');
const QByteArray png = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(20, '\2');

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Dates a file's last use, so the order trimming sees does not hang on the clock.
void setUsed(const QString& path, const QDateTime& when)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(when, QFileDevice::FileModificationTime));
}

// Which file a path names: a file written again under the same name is another one.
ino_t fileIdentity(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QStringList names(const QString& folder)
{
    QStringList list = QDir(folder).entryList(QDir::Files);
    list.sort();
    return list;
}
} // namespace

class TestPictureFiles : public QObject {
    Q_OBJECT

private slots:
    void typeComesFromTheBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("mimeType");
        QTest::addColumn<QString>("extension");
        QTest::newRow("gif89a") << gif << "image/gif"
                                << "gif";
        QTest::newRow("gif87a") << QByteArray("GIF87a....") << "image/gif"
                                << "gif";
        QTest::newRow("webp") << QByteArray("RIFF\x10\0\0\0WEBPVP8 ", 16) << "image/webp"
                              << "webp";
        QTest::newRow("png") << png << "image/png"
                             << "png";
        QTest::newRow("jpeg") << QByteArray("\xff\xd8\xff\xe0\0\x10JFIF", 10) << "image/jpeg"
                              << "jpg";
        // Near misses are not pictures.
        QTest::newRow("riff wave") << QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) << ""
                                   << "";
        QTest::newRow("short riff") << QByteArray("RIFF\x10\0\0\0WEB", 11) << ""
                                    << "";
        QTest::newRow("html") << QByteArray("<!doctype html><p>gone</p>") << ""
                              << "";
        QTest::newRow("empty") << QByteArray() << ""
                               << "";
    }
    void typeComesFromTheBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, mimeType);
        QFETCH(QString, extension);
        const std::optional<PictureType> type = PictureBytes::typeOf(bytes);
        QCOMPARE(type.has_value(), !mimeType.isEmpty());
        if (type) {
            QCOMPARE(type->mimeType, mimeType);
            QCOMPARE(type->extension, extension);
        }
    }

    void fileIsNamedByIdAndKind_data()
    {
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("name");
        QTest::newRow("gif") << qint64(7) << gif << "quib-7.gif";
        QTest::newRow("png") << qint64(12) << png << "quib-12.png";
        QTest::newRow("beyond 2^53")
            << qint64(9007199254740993) << gif << "quib-9007199254740993.gif";
    }
    void fileIsNamedByIdAndKind()
    {
        QFETCH(qint64, id);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString folder = dir.filePath("nested/shared");
        const QString path = PictureFiles(folder).store(id, bytes);
        QCOMPARE(path, QDir(folder).absoluteFilePath(name));
        QCOMPARE(readAll(path), bytes);
    }

    void notAPictureWritesNothing()
    {
        QTemporaryDir dir;
        QVERIFY_THROWS_EXCEPTION(Failure, PictureFiles(dir.path()).store(7, "<html>"));
        QCOMPARE(names(dir.path()), QStringList{});
    }

    // The same bytes again reuse the file and count as its latest use; other bytes
    // replace it; a picture that changed kind leaves no stale file of the old kind.
    void fileIsReusedOrReplaced()
    {
        QTemporaryDir dir;
        PictureFiles files(dir.path());
        const QString path = files.store(7, gif);
        const QDateTime longAgo = QDateTime::currentDateTimeUtc().addDays(-3);
        setUsed(path, longAgo);
        const ino_t first = fileIdentity(path);

        QCOMPARE(files.store(7, gif), path);
        QCOMPARE(fileIdentity(path), first);
        QCOMPARE(readAll(path), gif);
        QVERIFY(QFileInfo(path).lastModified() > longAgo.addDays(1));

        const QByteArray otherGif = QByteArray("GIF89a") + QByteArray(20, '\3');
        QCOMPARE(files.store(7, otherGif), path);
        QCOMPARE(readAll(path), otherGif);

        const QString asPng = files.store(7, png);
        QCOMPARE(QFileInfo(asPng).fileName(), QStringLiteral("quib-7.png"));
        QCOMPARE(names(dir.path()), QStringList{"quib-7.png"});
    }

    // A link planted under a picture's name is replaced by the picture itself: the
    // file it points to is neither written, nor read, nor marked as used, and one
    // that does not exist yet is not made.
    void aLinkUnderTheNameIsReplacedNotFollowed_data()
    {
        QTest::addColumn<QByteArray>("victim"); // empty: the link points nowhere
        QTest::newRow("to another file") << QByteArray("precious notes");
        QTest::newRow("to a file with the same bytes") << gif;
        QTest::newRow("dangling") << QByteArray();
    }
    void aLinkUnderTheNameIsReplacedNotFollowed()
    {
        QFETCH(QByteArray, victim);
        QTemporaryDir dir;
        const QString elsewhere = dir.filePath("elsewhere");
        if (!victim.isEmpty()) {
            QFile file(elsewhere);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(victim);
            file.close();
            setUsed(elsewhere, QDateTime::currentDateTimeUtc().addDays(-3));
        }
        const QDateTime victimUsed = QFileInfo(elsewhere).lastModified();
        const QString folder = dir.filePath("shared");
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(QFile::link(elsewhere, folder + "/quib-7.gif"));

        const QString path = PictureFiles(folder).store(7, gif);

        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(readAll(path), gif);
        QCOMPARE(QFileInfo::exists(elsewhere), !victim.isEmpty());
        if (!victim.isEmpty()) {
            QCOMPARE(readAll(elsewhere), victim);
            QCOMPARE(QFileInfo(elsewhere).lastModified(), victimUsed);
        }
        // Nothing else is left behind, not even a hidden temporary file.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                        QDir::NoDotAndDotDot),
                 QStringList{"quib-7.gif"});
    }

    // Only the most recently used files stay; a file reused late is among them, and
    // other files in the folder are no concern of trimming.
    void onlyTheMostRecentAreKept()
    {
        QTemporaryDir dir;
        PictureFiles files(dir.path(), 3);
        QFile foreign(dir.filePath("notes.txt"));
        QVERIFY(foreign.open(QIODevice::WriteOnly));
        foreign.close();
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
        for (int id = 1; id <= 3; ++id)
            setUsed(files.store(id, gif), start.addSecs(id));
        // Used again now: the newest, although the first written.
        files.store(1, gif);
        files.store(4, gif);
        QCOMPARE(names(dir.path()),
                 (QStringList{"notes.txt", "quib-1.gif", "quib-3.gif", "quib-4.gif"}));
    }
};

QTEST_GUILESS_MAIN(TestPictureFiles)
#include "tst_picture_files.moc"
