/*
 * Drives a StashStore against real ini files and in-memory settings, checking what it holds,
 * announces and writes. QtTest gives each case or data row a fresh file through init, and reopen
 * stands for a program restart by replacing the settings object registered with Platform. A test
 * plants text with store, loads a StashStore over it, changes the stash, then compares the entries
 * with stored and kept, which read the file through a separate QSettings. Writes are asynchronous,
 * so tests wait on the returned task or on written before they look at the file. Operations
 * expected to fail run through small catching coroutines that turn an exception into flags.
 */
#include "fake_platform.h"
#include "resident_memory.h"
#include "scripted_api.h"
#include "settings_file.h"
#include "state/stash_store.h"

#include <QRegularExpression>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

namespace {
// The service the stored items' fallback addresses name.
const QString serviceBase = QStringLiteral("https://quib.test");

// The ids come out in the order of entries, so comparing this list checks the order as well as
// what is held.
QList<qint64> ids(const StashStore& stash)
{
    QList<qint64> out;
    for (const StashEntry& entry : stash.entries())
        out.append(entry.item().id());
    return out;
}

Item item(qint64 id)
{
    return ScriptedApi::makeItem(id);
}

// The exact text of a stored entry whose item comes from item(id): fixed key order, no spaces and
// an empty url. Both arguments are filled in by one arg call, so a copiedAt that contained "%1"
// would not itself be expanded.
QString entryText(qint64 id, const QString& copiedAt)
{
    const QString n = QString::number(id);
    return QString::fromUtf8(
               "{\"item\":{\"id\":%1,\"url\":\"\",\"image_url\":\"https://quib.test/p/%1\","
               "\"page_url\":\"https://quib.test/i/%1\","
               "\"markdown\":\"[![QUIB](https://quib.test/p/%1)](https://quib.test/i/%1)\"},"
               "\"copied_at\":\"%2\"}")
        .arg(n, copiedAt);
}
} // namespace

class TestStashStore : public QObject {
    Q_OBJECT
private:
    QTemporaryDir _dir;
    std::unique_ptr<SettingsFile> _settings;
    QString _file;
    int _case = 0;

    // A new run: the settings read afresh from the file.
    void reopen()
    {
        // The registration goes before the object it points to, and the old SettingsFile goes
        // before the new one opens the same file. Platform gets a raw pointer; ownership stays
        // with _settings.
        Platform::reset();
        _settings.reset();
        _settings = std::make_unique<SettingsFile>(_file, nullptr);
        Platform::registerSettings(_settings.get());
    }
    // What the settings file holds under `key` once the writes asked for have landed,
    // read as another program would read the file.
    QString stored(const char* key = SettingsFile::stashKey)
    {
        // Without this wait the read could race a write that is still under way and see the
        // previous text.
        QCoro::waitFor(_settings->written());
        QSettings file(_file, QSettings::IniFormat);
        // The default tells a key that is absent from one that holds a text, even an empty one.
        return file.value(QString::fromLatin1(key), QStringLiteral("<none>")).toString();
    }
    // The texts kept aside in the settings file, oldest first.
    QStringList kept()
    {
        QCoro::waitFor(_settings->written());
        QSettings file(_file, QSettings::IniFormat);
        QStringList keys;
        for (const QString& key : file.allKeys()) {
            if (key.startsWith(QLatin1String(SettingsFile::keptStashKeyPrefix))) keys << key;
        }
        // Keys sort by time; a second one in the same second carries a number
        // (".1" after the bare time, and before the next second's).
        auto order = [](const QString& key) {
            // The search for the dot starts at the last Z because the key's prefix has dots of its
            // own. A key ending in "T090501Z.2" splits into the part up to the Z and the number 2;
            // one without a suffix gives -1, for which left returns the whole key, paired with 0.
            // Comparing numbers puts ".10" after ".2", which plain text order would not.
            const qsizetype dot = key.indexOf(QLatin1Char('.'), key.lastIndexOf(QLatin1Char('Z')));
            return std::pair(key.left(dot), dot < 0 ? 0 : key.mid(dot + 1).toInt());
        };
        std::sort(keys.begin(), keys.end(),
                  [&order](const QString& a, const QString& b) { return order(a) < order(b); });
        QStringList texts;
        for (const QString& key : std::as_const(keys))
            texts << file.value(key).toString();
        return texts;
    }
    // Stores a stash text as a run of QUIB does, then starts the next run.
    void store(const QString& text)
    {
        // The text goes straight to the settings, past StashStore, so a test can plant text that a
        // stash would not write itself. The write must finish before reopen destroys the settings
        // object.
        QCoro::waitFor(_settings->setStash(text));
        reopen();
    }

private slots:
    void initTestCase() { QVERIFY(_dir.isValid()); }
    void init()
    {
        // QtTest calls init before each data row too, so the counter gives every row its own file
        // and nothing stored by one row is seen by the next.
        _file = _dir.filePath(QStringLiteral("prefs-%1.ini").arg(++_case));
        reopen();
    }
    void cleanup()
    {
        // Same order as in reopen: drop the registration first, then the settings it refers to.
        Platform::reset();
        _settings.reset();
    }

    void addPutsNewestFirstAndMovesRepeatsUp()
    {
        StashStore stash(serviceBase);
        QSignalSpy changed(&stash, &Observable::changed);
        for (qint64 id : {1, 2, 3})
            QCoro::waitFor(stash.addTask(item(id)));
        QCOMPARE(ids(stash), (QList<qint64>{3, 2, 1}));
        // Item 1 was added first and so is last here; its time is the one the repeated add must
        // exceed.
        const QDateTime firstCopy = stash.entries().last().copiedAtTime();

        // Lets the clock move on by at least a millisecond, as the strict comparison below would
        // fail if both copies carried the same time.
        QTest::qWait(2);
        QCoro::waitFor(stash.addTask(item(1)));
        QCOMPARE(ids(stash), (QList<qint64>{1, 3, 2}));
        QVERIFY(stash.entries().first().copiedAtTime() > firstCopy);
        // Three first adds and one repeat: a repeat announces itself once, not once for the
        // removal and again for the insertion.
        QCOMPARE(changed.count(), 4);
        // An item made with the same id but a different second argument still counts as held, so
        // entries are matched by id.
        QVERIFY(
            stash.contains(ScriptedApi::makeItem(2, QStringLiteral("https://elsewhere/x.png"))));
        QVERIFY(!stash.contains(item(4)));

        // The feed and the grid's model follow the entries.
        QList<qint64> feed;
        for (const Item& i : stash.items())
            feed.append(i.id());
        QCOMPARE(feed, (QList<qint64>{1, 3, 2}));
        QCOMPARE(stash.model()->rowCount(), 3);
        QCOMPARE(stash.model()->itemAt(0).id(), 1);
        QVERIFY(!stash.hasMore());
        // There are no further pages, so asking for more completes without another notification;
        // the count stays at 4.
        QCoro::waitFor(stash.loadMoreTask());
        QCOMPARE(changed.count(), 4);

        QCOMPARE(stored(), stash.encode());
    }

    void capacityDropsTheOldest()
    {
        StashStore stash(serviceBase);
        for (qint64 id = 1; id <= 100; ++id)
            QCoro::waitFor(stash.addTask(item(id)));
        QCOMPARE(stash.count(), 100);
        // Adding 101 to the full stash of 100 to 1 pushes out 1, which leaves 101 down to 2.
        QCoro::waitFor(stash.addTask(item(101)));
        QCOMPARE(stash.count(), 100);
        QCOMPARE(stash.entries().first().item().id(), 101);
        QCOMPARE(stash.entries().last().item().id(), 2);
        // Item 50 is already held, so it moves to the front and nothing is dropped: the count
        // stays 100 and 2 remains the last.
        QCoro::waitFor(stash.addTask(item(50)));
        QCOMPARE(stash.count(), 100);
        QCOMPARE(stash.entries().first().item().id(), 50);
        QCOMPARE(stash.entries().last().item().id(), 2);
    }

    void removeAndClearAlwaysNotifyAndWrite()
    {
        // Replaces the file settings registered by init, because this object counts writes. It is
        // declared before the stash so that it outlives it.
        MemorySettings memory;
        Platform::registerSettings(&memory);
        StashStore stash(serviceBase);
        QCoro::waitFor(stash.addTask(item(1)));
        QSignalSpy changed(&stash, &Observable::changed);
        // The add above has already written, so the later counts are taken relative to this one.
        const int writes = memory.writes;

        // Removing an id that is not held still notifies and writes. Other tests rely on this to
        // force the stash to be written again unchanged.
        QCoro::waitFor(stash.remove(item(9))); // not held
        QCOMPARE(changed.count(), 1);
        QCOMPARE(memory.writes, writes + 1);
        QCOMPARE(ids(stash), (QList<qint64>{1}));

        QCoro::waitFor(stash.remove(item(1)));
        QCOMPARE(memory.stored.stash, QStringLiteral("[]"));
        QCoro::waitFor(stash.clearTask()); // already empty
        // Three operations since the spy was made, two of which changed nothing, give three
        // notifications and three writes.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(memory.writes, writes + 3);
    }

    void clearIsStoredAndLoadsEmpty()
    {
        StashStore stash(serviceBase);
        QCoro::waitFor(stash.addTask(item(1)));
        QCoro::waitFor(stash.clearTask());
        QCOMPARE(stored(), QStringLiteral("[]"));
        // A second store over the same settings shows that "[]" loads as an empty stash.
        StashStore next(serviceBase);
        QCoro::waitFor(next.load());
        QCOMPARE(next.count(), 0);
    }

    void storedTextIsExact_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // The first column is what the file holds before the load, the second what must be written
        // back. Where both are the same text, loading and saving must not alter a single
        // character.
        const QString one = QLatin1Char('[') + entryText(7, "2024-03-07T09:05:01.250Z") + ']';
        QTest::newRow("empty") << "[]"
                               << "[]";
        QTest::newRow("utc, milliseconds") << one << one;
        const QString two = QLatin1Char('[') + entryText(8, "2024-03-07T09:05:01.250123") + ',' +
                            entryText(7, "2023-12-31T23:59:59.000") + ']';
        QTest::newRow("local, microseconds, order kept") << two << two;
        // The id is 2^53 + 1, the first whole number a double cannot hold. Had it passed through a
        // double it would come back ending in 992.
        const QString full = QString::fromUtf8(
            "[{\"item\":{\"id\":9007199254740993,\"url\":\"https://x.test/a.GIF\","
            "\"image_url\":\"https://quib.test/p/9007199254740993\","
            "\"page_url\":\"https://quib.test/i/9007199254740993\","
            "\"markdown\":\"say \\\"ok\\\" ✓\\n\","
            "\"created_at\":\"2024-01-02T03:04:05.000Z\"},"
            "\"copied_at\":\"2024-03-07T09:05:01.000Z\"}]");
        QTest::newRow("all item keys, escapes, a large id") << full << full;
        // Loading accepts other key orders, spaces, a blank in place of the T, a lower-case z and
        // a short fraction. Writing puts the keys in their fixed order and turns ".25z" into
        // ".250Z".
        QTest::newRow("loose input is written canonically")
            << QString::fromUtf8(
                   "[ {\"copied_at\": \"2024-03-07 09:05:01.25z\", \"item\": {\"markdown\":\"m\","
                   " \"page_url\":\"p\", \"image_url\":\"i\", \"id\":3, \"url\":\"u\"}} ]")
            << QString::fromUtf8(
                   "[{\"item\":{\"id\":3,\"url\":\"u\",\"image_url\":\"i\",\"page_url\":\"p\","
                   "\"markdown\":\"m\"},\"copied_at\":\"2024-03-07T09:05:01.250Z\"}]");
    }
    void storedTextIsExact()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        store(input);
        StashStore stash(serviceBase);
        QCoro::waitFor(stash.load());
        QCOMPARE(stash.encode(), output);
        // No row holds id -1, so this changes no entry but still causes a write, which lets the
        // stored text be compared as well as the encoded one.
        QCoro::waitFor(stash.remove(item(-1))); // rewrites the whole stash
        QCOMPARE(stored(), output);
    }

    void copyTimesOfAddedEntries_data()
    {
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("written");
        // The microseconds are those beyond the 250 milliseconds of the time. Zero leaves a
        // three-digit fraction; 7 is padded and appended, giving ".250007".
        QTest::newRow("no microseconds") << 0 << "2024-03-07T09:05:01.250";
        QTest::newRow("microseconds") << 7 << "2024-03-07T09:05:01.250007";
    }
    void copyTimesOfAddedEntries()
    {
        QFETCH(int, micros);
        QFETCH(QString, written);
        const QDateTime local(QDate(2024, 3, 7), QTime(9, 5, 1, 250), Qt::LocalTime);
        const StashEntry entry(item(4), Iso8601::DateTime{local, micros});
        QCOMPARE(QString::fromUtf8(entry.toJsonText()), entryText(4, written));

        // What add writes: local time, no zone designator.
        StashStore stash(serviceBase);
        QCoro::waitFor(stash.addTask(item(4)));
        // The pattern is anchored at the end of the list and leaves no place for a Z or an offset.
        // It allows three or six digits because the real clock may fall on a whole millisecond.
        static const QRegularExpression localTime(
            QString::fromUtf8("\"copied_at\":\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.(\\d{3}|"
                              "\\d{6})\"\\}\\]$"));
        QVERIFY2(localTime.match(stored()).hasMatch(), qPrintable(stored()));
    }

    void badStoredValueLoadsEmptyAndStaysStored_data()
    {
        QTest::addColumn<QString>("text");
        const QString good = entryText(1, "2024-03-07T09:05:01.250Z");
        QTest::newRow("not JSON") << "[{";
        QTest::newRow("object") << "{}";
        QTest::newRow("number") << "5";
        // The first element is good here and in the next row: one bad element makes the whole list
        // load empty, rather than just being skipped.
        QTest::newRow("element not an object") << QLatin1Char('[') + good + ",1]";
        QTest::newRow("item without id")
            << QLatin1Char('[') + good +
                   ",{\"item\":{\"url\":\"u\"},\"copied_at\":\"2024-01-01\"}]";
        QTest::newRow("item not an object") << "[{\"item\":5,\"copied_at\":\"2024-01-01\"}]";
        QTest::newRow("no item") << "[{\"copied_at\":\"2024-01-01\"}]";
        QTest::newRow("copied_at a number") << "[{\"item\":{\"id\":1},\"copied_at\":5}]";
    }
    void badStoredValueLoadsEmptyAndStaysStored()
    {
        QFETCH(QString, text);
        store(text);
        StashStore stash(serviceBase);
        // The add also writes, so the bad text is stored again afterwards. The stash then has an
        // entry in memory while the file holds the bad text, and load must drop that entry.
        QCoro::waitFor(stash.addTask(item(9))); // in memory before the load
        store(text);
        QSignalSpy changed(&stash, &Observable::changed);
        QCoro::waitFor(stash.load());
        QCOMPARE(stash.count(), 0);
        QCOMPARE(stash.model()->rowCount(), 0);
        // A load that ends with an empty stash because the text is bad still notifies once.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stored(), text);
    }

    // A stash that does not read still loads empty, but the first change must not
    // destroy what the user had: the text is kept aside before it is written over.
    void unreadableTextIsKeptBeforeTheFirstChange_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("add") << "add";
        QTest::newRow("remove") << "remove";
        QTest::newRow("clear") << "clear";
    }
    void unreadableTextIsKeptBeforeTheFirstChange()
    {
        QFETCH(QString, op);
        // The second element lacks an id, so the text does not read as a whole even though its
        // first entry is sound.
        const QString bad = QLatin1Char('[') + entryText(1, "2024-03-07T09:05:01.250Z") +
                            ",{\"item\":{\"url\":\"u\"}}]";
        store(bad);
        StashStore stash(serviceBase);
        QCoro::waitFor(stash.load());
        QCOMPARE(stash.count(), 0);
        QCOMPARE(kept(), QStringList()); // load writes nothing

        // Each operation is the first change after the load, and each must set the text aside
        // before its own write replaces it.
        if (op == "add") QCoro::waitFor(stash.addTask(item(5)));
        if (op == "remove") QCoro::waitFor(stash.remove(item(1)));
        if (op == "clear") QCoro::waitFor(stash.clearTask());
        QCOMPARE(kept(), QStringList{bad});
        QCOMPARE(stored(), stash.encode());

        // Later changes leave the kept text alone.
        QCoro::waitFor(stash.addTask(item(6)));
        QCOMPARE(kept(), QStringList{bad});
    }

    // A stored stash larger than QUIB ever writes: more entries than it keeps show
    // only the newest hundred; a text past the size limit is not parsed at all.
    // Either way the whole text is kept aside before the first change.
    void oversizedStashIsCappedAndKeptAside_data()
    {
        QTest::addColumn<int>("entries");
        QTest::addColumn<int>("shown");
        QTest::newRow("150 entries") << 150 << 100;
        // The entry measured here has a one-character time, so the real ones are longer. The
        // division drops less than one entry, and the ten extra make sure the text passes the
        // limit.
        const int pastTheLimit = int(StashStore::maxStoredChars / entryText(1, "x").size()) + 10;
        QTest::newRow("past the size limit") << pastTheLimit << 0;
    }
    void oversizedStashIsCappedAndKeptAside()
    {
        QFETCH(int, entries);
        QFETCH(int, shown);
        QStringList parts;
        for (int id = 1; id <= entries; ++id)
            parts << entryText(id, "2024-03-07T09:05:01.250Z");
        const QString text = QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
        store(text);
        StashStore stash(serviceBase);
        QCoro::waitFor(stash.load());
        QCOMPARE(stash.count(), shown);
        QCOMPARE(stash.model()->rowCount(), shown);
        // The ids rise from 1 in stored order, so with 100 shown the last is 100. The check is
        // skipped for an empty stash, where last may not be called.
        if (shown) QCOMPARE(ids(stash).last(), qint64(shown)); // the newest, in order

        QCoro::waitFor(stash.addTask(item(100000)));
        QCOMPARE(kept(), QStringList{text});
        // With 100 shown the add brings 101, capped at 100; with none shown it gives 1.
        QCOMPARE(stash.count(), std::min(shown + 1, int(StashStore::capacity)));
        QCOMPARE(stored(), stash.encode());
    }

    // A text under the size limit can still hold tens of thousands of tiny entries:
    // only the hundred shown (and one to tell there were more) become items.
    void manyTinyEntriesAreNotAllDecoded()
    {
        QString text = QStringLiteral("[");
        for (int id = 1; id <= 88000; ++id)
            text += QStringLiteral("{\"item\":{\"id\":%1}},").arg(id);
        // Each entry was appended with a comma after it; the closing bracket overwrites the last
        // one to make the list valid JSON.
        text.back() = QLatin1Char(']');
        QVERIFY(text.size() < StashStore::maxStoredChars);
        store(text);
        StashStore stash(serviceBase);
        // Taken after the text has been built and written, so that work does not count towards the
        // growth measured across the load.
        const qint64 before = ResidentMemory::resetPeak();
        QCoro::waitFor(stash.load());
        const qint64 grown = ResidentMemory::peak() - before;
        qInfo("peak resident memory grew by %lld MB", grown >> 20);
        QCOMPARE(stash.count(), int(StashStore::capacity));
        QCOMPARE(ids(stash).first(), qint64(1));
        // The text and its parsed document take tens of megabytes; 88,000 items
        // took hundreds.
        QVERIFY2(grown < 128 * 1024 * 1024, qPrintable(QString::number(grown >> 20) + " MB"));
        QCoro::waitFor(stash.addTask(item(100000)));
        QCOMPARE(kept(), QStringList{text});
    }

    // Nothing a user had is lost by a write: every text that did not load whole is
    // kept, each under its own key, whatever comes after (a good run, another
    // unreadable text, in the same second or not). The one text earlier versions
    // kept stays too. The log says in which file and under which key.
    void everyKeptTextSurvives()
    {
        QStringList parts;
        for (int id = 1; id <= 150; ++id)
            parts << entryText(id, "2024-03-07T09:05:01.250Z");
        const QString longer = QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
        const QString unreadable = QStringLiteral("[{\"item\":5}]");
        const QString notAList = QStringLiteral("{\"not\":\"a list\"}");
        const QString earlier = QStringLiteral("kept by an earlier version");
        {
            // The inner scope matters: the QSettings destructor writes the value to the file
            // before the first run opens it.
            QSettings file(_file, QSettings::IniFormat);
            file.setValue(QStringLiteral("stash.v1.unreadable"), earlier);
        }
        // One program run: start with the planted text, or with what the previous run left if
        // there is none, then load and make a first change.
        auto run = [this](const std::optional<QString>& text) {
            if (text)
                store(*text);
            else
                reopen();
            StashStore stash(serviceBase);
            QCoro::waitFor(stash.load());
            QCoro::waitFor(stash.addTask(item(9)));
        };
        // The path is escaped because its dots would otherwise match any character.
        const QRegularExpression saysWhere(
            QStringLiteral("kept in ") + QRegularExpression::escape(_file) +
            QStringLiteral(" under stash\\.v1\\.kept\\.\\d{8}T\\d{6}Z"));
        // Expected messages are registered before the run that logs them. QtTest fails the test if
        // one of them does not appear, so these lines also check that the warnings are logged.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("has more than 100 entries"));
        QTest::ignoreMessage(QtWarningMsg, saysWhere);
        run(longer);
        QCOMPARE(kept(), QStringList{longer});
        run(std::nullopt); // the stash written by the last run reads: nothing more kept
        QCOMPARE(kept(), QStringList{longer});
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read"));
        QTest::ignoreMessage(QtWarningMsg, saysWhere);
        run(unreadable);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read"));
        QTest::ignoreMessage(QtWarningMsg, saysWhere);
        // This run may fall in the same second as the one before it. The second key then needs its
        // number, or it would overwrite the first text.
        run(notAList);
        QCOMPARE(kept(), (QStringList{longer, unreadable, notAList}));
        QCOMPARE(stored("stash.v1.unreadable"), earlier);
        // The last run loaded nothing from the unreadable text, so its list starts with the item
        // it added; the 16 characters end at the id 9.
        QCOMPARE(stored().left(16), QStringLiteral("[{\"item\":{\"id\":9"));
    }

    void missingCopyTimeMeansNow_data()
    {
        QTest::addColumn<QString>("second");
        QTest::newRow("absent") << "{\"item\":{\"id\":2}}";
        QTest::newRow("null") << "{\"item\":{\"id\":2},\"copied_at\":null}";
        QTest::newRow("not a date") << "{\"item\":{\"id\":2},\"copied_at\":\"yesterday\"}";
    }
    void missingCopyTimeMeansNow()
    {
        QFETCH(QString, second);
        // The first entry is complete, so the row also shows that a missing or unusable time does
        // not reject the list, unlike a time that is a number.
        store(QLatin1Char('[') + entryText(1, "2024-03-07T09:05:01.250Z") + ',' + second + ']');
        StashStore stash(serviceBase);
        const QDateTime before = QDateTime::currentDateTime();
        QCoro::waitFor(stash.load());
        const QDateTime after = QDateTime::currentDateTime();
        QCOMPARE(ids(stash), (QList<qint64>{1, 2}));
        const QDateTime copied = stash.entries().at(1).copiedAtTime();
        // The time given must lie between the two clock readings. A millisecond of slack on each
        // side keeps rounding from failing the check.
        QVERIFY(copied >= before.addMSecs(-1) && copied <= after.addMSecs(1));
        // The entry stored nothing but an id, so its page address is built from the service's base
        // and that id.
        QCOMPARE(stash.entries().at(1).item().pageUrl(), QStringLiteral("https://quib.test/i/2"));
    }

    void noStoredValueKeepsTheStash()
    {
        StashStore stash(serviceBase);
        QSignalSpy changed(&stash, &Observable::changed);
        QCoro::waitFor(stash.load());
        QCOMPARE(stash.count(), 0);
        // Finding nothing stored is a completed load, so it notifies once even though the stash
        // was empty before.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(stored(), QStringLiteral("<none>")); // load writes nothing
    }

    // Turns an exception into a flag and sets done either way, so the caller can poll with
    // QTRY_VERIFY. The pointers are used after a suspension, so what they point to must live until
    // done is set. QtTest does not run this as a test, since it takes arguments.
    static QCoro::Task<void> loadCatching(StashStore* stash, bool* failed, bool* done)
    {
        try {
            co_await stash->load();
        } catch (...) {
            *failed = true;
        }
        *done = true;
    }

    // The operation's name is taken by value so that the coroutine keeps its own copy across a
    // suspension. A name other than "add" or "remove" clears the stash.
    static QCoro::Task<void> changeCatching(StashStore* stash, QString op, bool* failed, bool* done)
    {
        try {
            if (op == QLatin1String("add"))
                co_await stash->addTask(item(3));
            else if (op == QLatin1String("remove"))
                co_await stash->remove(item(1));
            else
                co_await stash->clearTask();
        } catch (...) {
            *failed = true;
        }
        *done = true;
    }

    void failingSettingsOnLoadChangeNothing_data()
    {
        QTest::addColumn<bool>("registered");
        QTest::newRow("read fails") << true;
        QTest::newRow("no settings") << false;
    }
    void failingSettingsOnLoadChangeNothing()
    {
        QFETCH(bool, registered);
        MemorySettings memory(false);
        Platform::registerSettings(&memory);
        StashStore stash(serviceBase);
        QCoro::waitFor(stash.addTask(item(1))); // before the settings are in
        memory.failToLoad();
        // In this row the load finds no settings at all; in the other it finds settings whose
        // reading fails. Both must throw and leave the entry in memory.
        if (!registered) Platform::reset();
        QSignalSpy changed(&stash, &Observable::changed);
        // A load that fails before its first wait completes at once; watch it from a
        // coroutine of our own rather than blocking on it.
        bool failed = false;
        bool done = false;
        loadCatching(&stash, &failed, &done);
        QTRY_VERIFY(done);
        QVERIFY(failed);
        QCOMPARE(ids(stash), (QList<qint64>{1}));
        QCOMPARE(changed.count(), 0);
    }

    void saveFailureReachesTheCallerAfterTheChange_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QList<qint64>>("after");
        QTest::newRow("add") << "add" << QList<qint64>{3, 2, 1};
        QTest::newRow("remove") << "remove" << QList<qint64>{2};
        QTest::newRow("clear") << "clear" << QList<qint64>{};
    }
    void saveFailureReachesTheCallerAfterTheChange()
    {
        QFETCH(QString, op);
        QFETCH(QList<qint64>, after);
        MemorySettings memory;
        Platform::registerSettings(&memory);
        StashStore stash(serviceBase);
        QCoro::waitFor(stash.addTask(item(1)));
        QCoro::waitFor(stash.addTask(item(2)));
        // Taken while writes still succeed; the stored text must be equal to it after the failed
        // one.
        const std::optional<QString> before = memory.stored.stash;
        memory.failWrites = true;
        QList<QList<qint64>> seen;
        // Records the entries at the moment of each signal, which shows that the list had already
        // changed by then and that it was announced just once.
        connect(&stash, &Observable::changed, this, [&] { seen.append(ids(stash)); });
        bool failed = false;
        bool done = false;
        changeCatching(&stash, op, &failed, &done);
        QTRY_VERIFY(done);
        QVERIFY(failed);
        QCOMPARE(seen, QList<QList<qint64>>{after}); // announced before the write failed
        QCOMPARE(ids(stash), after);
        QCOMPARE(memory.stored.stash, before);
    }

    // Writes leave the window's thread; they must still land in the order asked, and a
    // file that cannot be written must fail the write rather than pass as saved.
    void settingsWritesLandInOrderAndReportFailure()
    {
        StashStore stash(serviceBase);
        for (qint64 id = 1; id <= 30; ++id)
            stash.addTask(item(id)); // not waited for, as the deck does
        QTRY_COMPARE(stored(), stash.encode());

        // A plain file stands where the settings path needs a folder, so the write fails whatever
        // permissions the test runs with.
        QFile blocker(_dir.filePath(QStringLiteral("not-a-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SettingsFile unwritable(blocker.fileName() + QStringLiteral("/prefs.ini"), nullptr);
        Platform::reset();
        Platform::registerSettings(&unwritable);
        StashStore doomed(serviceBase);
        bool failed = false;
        bool done = false;
        changeCatching(&doomed, QStringLiteral("add"), &failed, &done);
        QTRY_VERIFY(done);
        QVERIFY(failed);
        // The failed write does not undo the add: the entry stays in memory.
        QCOMPARE(ids(doomed), QList<qint64>{3});
    }

    void writtenStashIsReadByTheNextRun()
    {
        const QString file = _dir.filePath(QStringLiteral("runs.ini"));
        {
            // The scope ends the first run: the stash goes before its settings, and the file is
            // then opened anew below. Resetting Platform inside the scope keeps it from pointing
            // to a destroyed object.
            SettingsFile settings(file, nullptr);
            Platform::registerSettings(&settings);
            StashStore stash(serviceBase);
            for (qint64 id : {1, 2, 3})
                QCoro::waitFor(stash.addTask(item(id)));
            QCoro::waitFor(stash.remove(item(2)));
            Platform::reset();
        }
        SettingsFile settings(file, nullptr);
        Platform::registerSettings(&settings);
        StashStore stash(serviceBase);
        QCoro::waitFor(stash.load());
        QCOMPARE(ids(stash), (QList<qint64>{3, 1}));
    }
};

// No window system is needed, but the application object is, since the waits and coroutines run on
// its event loop.
QTEST_GUILESS_MAIN(TestStashStore)
#include "tst_stash_store.moc"
