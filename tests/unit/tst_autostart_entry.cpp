#include "app_delegate.h"
#include "autostart_entry.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// "Start at Login": the XDG autostart entry written, read back and removed, in a
// real folder; the menu entry that drives it.
class TestAutostartEntry : public QObject {
    Q_OBJECT

private:
    QTemporaryDir _dir;

    QString folder(const QString& name) const { return _dir.filePath(name); }

    static QString read(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    static void write(const QString& path, const QByteArray& text)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
    }

private slots:
    void roundTrip()
    {
        // The folder does not exist yet, as on a fresh account.
        const QString autostart = folder(QStringLiteral("fresh/autostart"));
        AutostartEntry entry(autostart, QStringLiteral("/usr/bin/quib"));
        QVERIFY(entry.problem().isEmpty());
        QVERIFY(!entry.isEnabled());

        QVERIFY(entry.setEnabled(true));
        QCOMPARE(entry.filePath(), autostart + QStringLiteral("/" QUIB_APP_ID ".desktop"));
        const QString text = read(entry.filePath());
        QVERIFY2(text.startsWith(QLatin1String("[Desktop Entry]\n")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("\nType=Application\n")));
        // Started at login, QUIB comes up in the tray without its window.
        QVERIFY2(text.contains(QLatin1String("\nExec=/usr/bin/quib --background\n")),
                 qPrintable(text));
        QVERIFY(text.contains(QLatin1String("\nIcon=" QUIB_APP_ID "\n")));

        // Read from the file, as after a restart.
        QVERIFY(AutostartEntry(autostart, QStringLiteral("/usr/bin/quib")).isEnabled());
        QVERIFY(entry.setEnabled(false));
        QVERIFY(!QFile::exists(entry.filePath()));
        QVERIFY(!AutostartEntry(autostart).isEnabled());
        QVERIFY(entry.setEnabled(false)); // already off: nothing to do, no failure
    }

    void switchedOffInsideTheFile_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("plain entry")
            << QByteArray("[Desktop Entry]\nType=Application\nExec=quib\n") << true;
        QTest::newRow("hidden by the desktop's settings")
            << QByteArray("[Desktop Entry]\nType=Application\nExec=quib\nHidden=true\n") << false;
        QTest::newRow("GNOME switch off")
            << QByteArray("[Desktop Entry]\nExec=quib\nX-GNOME-Autostart-enabled=false\n") << false;
        QTest::newRow("switch in another group does not count")
            << QByteArray("[Desktop Entry]\nExec=quib\n[Desktop Action x]\nHidden=true\n") << true;
        QTest::newRow("empty file") << QByteArray() << true;
    }

    void switchedOffInsideTheFile()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, enabled);
        const QString autostart = folder(QStringLiteral("inside"));
        QDir().mkpath(autostart);
        AutostartEntry entry(autostart);
        write(entry.filePath(), text);
        QCOMPARE(entry.isEnabled(), enabled);
    }

    // Read each time the tray menu opens, an entry is read only as far as a real
    // one could reach: a key past that does not count, so a huge file costs no more
    // than a small one. (Sparse: the test writes a few bytes, not megabytes.)
    void onlyTheHeadOfAHugeEntryIsRead()
    {
        const QString autostart = folder(QStringLiteral("huge"));
        QDir().mkpath(autostart);
        AutostartEntry entry(autostart);
        QFile file(entry.filePath());
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nExec=quib\n");
        QVERIFY(file.seek(64LL * 1024 * 1024));
        file.write("\nHidden=true\n");
        file.close();
        QVERIFY(entry.isEnabled());
    }

    // A link planted under the entry's name is replaced by the entry itself; the
    // file it points to is not written, and one that does not exist is not made.
    void aLinkUnderTheEntrysNameIsReplaced_data()
    {
        QTest::addColumn<QByteArray>("victim"); // empty: the link points nowhere
        QTest::newRow("to another file") << QByteArray("precious = 1\n");
        QTest::newRow("dangling") << QByteArray();
    }
    void aLinkUnderTheEntrysNameIsReplaced()
    {
        QFETCH(QByteArray, victim);
        const QString autostart = folder(QStringLiteral("linked/") + QTest::currentDataTag());
        QDir().mkpath(autostart);
        const QString elsewhere = autostart + QStringLiteral("-target");
        if (!victim.isEmpty()) write(elsewhere, victim);
        AutostartEntry entry(autostart, QStringLiteral("/usr/bin/quib"));
        QVERIFY(QFile::link(elsewhere, entry.filePath()));

        QVERIFY2(entry.setEnabled(true), qPrintable(entry.lastError()));
        QVERIFY(!QFileInfo(entry.filePath()).isSymLink());
        QVERIFY(
            read(entry.filePath()).contains(QLatin1String("\nExec=/usr/bin/quib --background\n")));
        QCOMPARE(QFileInfo::exists(elsewhere), !victim.isEmpty());
        if (!victim.isEmpty()) QCOMPARE(read(elsewhere).toUtf8(), victim);
        QCOMPARE(QDir(autostart).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QUIB_APP_ID ".desktop"});
    }

    void execValueIsQuoted_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("exec");
        QTest::newRow("plain") << QStringLiteral("/usr/bin/quib")
                               << QStringLiteral("/usr/bin/quib");
        QTest::newRow("blank") << QStringLiteral("/opt/my apps/quib")
                               << QStringLiteral("\"/opt/my apps/quib\"");
        QTest::newRow("percent") << QStringLiteral("/opt/100%/quib")
                                 << QStringLiteral("/opt/100%%/quib");
        // Inside quotes " ` $ \ take a backslash, which the key file then doubles.
        QTest::newRow("dollar and quote")
            << QStringLiteral("/opt/$x\"y/quib") << QStringLiteral("\"/opt/\\\\$x\\\\\"y/quib\"");
    }

    void execValueIsQuoted()
    {
        QFETCH(QString, program);
        QFETCH(QString, exec);
        QCOMPARE(AutostartEntry::execValue(program), exec);
    }

    // An entry an earlier version wrote starts the program bare, which drops the
    // window down at every login; it gets the quiet start. Entries it did not
    // write exactly so are the user's and stay untouched, and so does the
    // entry's state (switched off inside stays off).
    void anEarlierEntryGetsTheQuietStart_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after"); // empty: unchanged
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=QUIB\n";
        QTest::newRow("written by an earlier version")
            << head + "Exec=/opt/q q/quib\nIcon=x\nX-GNOME-Autostart-enabled=true\n"
            << head +
                   "Exec=\"/opt/q q/quib\" --background\nIcon=x\nX-GNOME-Autostart-enabled=true\n";
        QTest::newRow("switched off stays off")
            << head + "Exec=/opt/q q/quib\nHidden=true\n"
            << head + "Exec=\"/opt/q q/quib\" --background\nHidden=true\n";
        QTest::newRow("already quiet") << head + "Exec=\"/opt/q q/quib\" --background\n"
                                       << QByteArray();
        QTest::newRow("another program") << head + "Exec=/usr/bin/other\n" << QByteArray();
        QTest::newRow("options of the user's own") << head + "Exec=\"/opt/q q/quib\" quib://x/i/1\n"
                                                   << QByteArray();
        QTest::newRow("the line in another group")
            << QByteArray("[Desktop Action a]\nExec=\"/opt/q q/quib\"\n") << QByteArray();
    }
    void anEarlierEntryGetsTheQuietStart()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        // Earlier entries quoted the path the same way: the same program.
        before.replace("Exec=/opt/q q/quib\n", "Exec=\"/opt/q q/quib\"\n");
        const QString autostart = folder(QStringLiteral("upgrade/") + QTest::currentDataTag());
        QDir().mkpath(autostart);
        AutostartEntry entry(autostart, QStringLiteral("/opt/q q/quib"));
        write(entry.filePath(), before);
        const bool enabled = entry.isEnabled();

        QCOMPARE(entry.upgrade(), !after.isEmpty());
        QCOMPARE(read(entry.filePath()).toUtf8(), after.isEmpty() ? before : after);
        QCOMPARE(entry.isEnabled(), enabled);
        QVERIFY(!entry.upgrade()); // once is enough
    }

    void anOddProgramPathStillValidates()
    {
        // The written entry is one a desktop accepts, awkward path and all.
        if (QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty())
            QSKIP("desktop-file-validate is missing (tools/install-deps --test)");
        AutostartEntry entry(folder(QStringLiteral("odd")),
                             QStringLiteral("/opt/my $apps/\"q\"/100%/quib"));
        QVERIFY(entry.setEnabled(true));
        QProcess validate;
        validate.setProcessChannelMode(QProcess::MergedChannels);
        validate.start(QStringLiteral("desktop-file-validate"), {entry.filePath()});
        QVERIFY(validate.waitForFinished(10000));
        QVERIFY2(validate.exitCode() == 0, validate.readAll().constData());
    }

    void unusableFolder_data()
    {
        QTest::addColumn<QString>("blocker"); // a file standing where a folder must be
        QTest::addColumn<QString>("autostart");
        QTest::newRow("the folder is a file") << QStringLiteral("file1") << QStringLiteral("file1");
        QTest::newRow("a parent is a file")
            << QStringLiteral("file2") << QStringLiteral("file2/config/autostart");
    }

    void unusableFolder()
    {
        QFETCH(QString, blocker);
        QFETCH(QString, autostart);
        write(folder(blocker), "not a folder");
        AutostartEntry entry(folder(autostart));
        QVERIFY(!entry.isEnabled());
        QVERIFY2(entry.problem().contains(QLatin1String("is not a folder")),
                 qPrintable(entry.problem()));
        QVERIFY(!entry.setEnabled(true));
        QCOMPARE(entry.lastError(), entry.problem());
    }

    void theMenuEntryFollowsTheFile()
    {
        const QString autostart = folder(QStringLiteral("menu/autostart"));
        AppDelegate delegate(nullptr);
        delegate.setAutostartEntry(AutostartEntry(autostart, QStringLiteral("/usr/bin/quib")));
        QAction* start = delegate.startAtLoginAction();
        QVERIFY(start);
        QVERIFY(start->isCheckable());
        QVERIFY(start->isEnabled());
        QVERIFY(!start->isChecked());

        // Chosen in the menu: the entry is written and the mark set.
        start->trigger();
        QVERIFY(start->isChecked());
        QVERIFY(AutostartEntry(autostart).isEnabled());

        // Removed from outside (the desktop's settings): right when the menu opens.
        QVERIFY(QFile::remove(AutostartEntry(autostart).filePath()));
        emit delegate.statusMenu()->aboutToShow();
        QVERIFY(!start->isChecked());

        // Chosen again, then off again.
        start->trigger();
        QVERIFY(AutostartEntry(autostart).isEnabled());
        start->trigger();
        QVERIFY(!start->isChecked());
        QVERIFY(!QFile::exists(AutostartEntry(autostart).filePath()));
    }

    void aBrokenFolderGreysTheEntryOutWithTheReason()
    {
        write(folder(QStringLiteral("blocked")), "not a folder");
        AppDelegate delegate(nullptr);
        delegate.setAutostartEntry(AutostartEntry(folder(QStringLiteral("blocked/autostart"))));
        QAction* start = delegate.startAtLoginAction();
        QVERIFY(!start->isEnabled());
        QVERIFY(!start->isChecked());
        QCOMPARE(start->text(), QStringLiteral("Start at Login (unavailable)"));
        QVERIFY2(start->toolTip().contains(QLatin1String("is not a folder")),
                 qPrintable(start->toolTip()));

        // Mended while running: usable again the next time the menu opens.
        QVERIFY(QFile::remove(folder(QStringLiteral("blocked"))));
        emit delegate.statusMenu()->aboutToShow();
        QVERIFY(start->isEnabled());
        QCOMPARE(start->text(), QStringLiteral("Start at Login"));
        QVERIFY(!start->toolTip().contains(QLatin1String("not a folder")));
    }
};

QTEST_MAIN(TestAutostartEntry)
#include "tst_autostart_entry.moc"
