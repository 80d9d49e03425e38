/*
 * Checks how an item is read from a service reply, filled in where fields are missing, and written
 * back as JSON, together with the ISO 8601 reader and writer its creation time passes through.
 * QtTest pairs each slot with the slot of the same name plus _data and runs it once per row, so
 * the tests share no state but the base address and need no order. Fixtures go from single-quoted
 * text through j and parseObject to Item::fromJson, and the tests compare the getters. The round
 * trip feeds the output of toJson and toJsonText back into fromJson, which ties reader and writer
 * together.
 */
#include "records/failure.h"
#include "records/item.h"
#include "records/ordered_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace {

// Has no slash at its end: the expected fallbacks are this text followed directly by /p/ or /i/
// and the id.
const QString base = QStringLiteral("https://quib.app");

// JSON fixtures are written with single quotes to keep them readable.
QByteArray j(const char* text)
{
    // Replaces each single quote, so a fixture cannot hold an apostrophe inside a value: it would
    // end the JSON string early.
    return QByteArray(text).replace('\'', '"');
}

// A broken fixture aborts the whole run. If it came back as an empty object instead, a typo would
// look like a missing id, and the rows of fromJsonTypeFailure would pass for the wrong reason.
QJsonObject parseObject(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        qFatal("bad fixture: %s", json.constData());
    return document.object();
}

QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// Stands for a different instant on machines in different zones. Rows that expect it therefore
// check that text without a zone is read in the machine's own zone, whichever that is.
QDateTime local(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::LocalTime);
}

} // namespace

class TestItem : public QObject {
    Q_OBJECT

private slots:
    void fromJson_data()
    {
        // Column names and types must match the QFETCH lines of fromJson exactly; QtTest looks
        // them up by string at run time, so a mismatch stops the test instead of the build.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("imageUrl");
        QTest::addColumn<QString>("pageUrl");
        QTest::addColumn<QString>("markdown");

        // The two fallbacks are easily swapped: for id 42 the picture is base/p/42 and the page is
        // base/i/42. The url field has no fallback and stays empty.
        QTest::newRow("only an id: every fallback")
            << j("{'id': 42}") << qint64(42) << QString() << "https://quib.app/p/42"
            << "https://quib.app/i/42"
            << "[![QUIB](https://quib.app/p/42)](https://quib.app/i/42)";
        QTest::newRow("nulls count as absent")
            << QByteArray(j("{'id': 7, 'url': null, 'image_url': null, 'page_url': null, "
                            "'markdown': null, 'created_at': null}"))
            << qint64(7) << QString() << "https://quib.app/p/7"
            << "https://quib.app/i/7"
            << "[![QUIB](https://quib.app/p/7)](https://quib.app/i/7)";
        // The snippet follows page_url but not image_url: its link becomes the given page, while
        // its picture stays base/p/9 even though imageUrl() returns the cdn address.
        QTest::newRow("snippet links the given page, shows the service picture")
            << QByteArray(j("{'id': 9, 'page_url': 'https://x.test/page/9', 'image_url': "
                            "'https://cdn.test/9.gif'}"))
            << qint64(9) << QString() << "https://cdn.test/9.gif"
            << "https://x.test/page/9"
            << "[![QUIB](https://quib.app/p/9)](https://x.test/page/9)";
        // Given texts are taken as they are; 'I' and 'P' are no addresses and still come back
        // unchanged.
        QTest::newRow("all given, unknown keys ignored")
            << QByteArray(j("{'id': 3, 'url': 'https://a.test/x.png', 'image_url': 'I', "
                            "'page_url': 'P', 'markdown': 'M', 'extra': [1]}"))
            << qint64(3) << "https://a.test/x.png"
            << "I"
            << "P"
            << "M";
        // A whole number written with a fraction part counts as an integer; 5.5 is refused in
        // fromJsonTypeFailure.
        QTest::newRow("id written as 5.0")
            << j("{'id': 5.0}") << qint64(5) << QString() << "https://quib.app/p/5"
            << "https://quib.app/i/5"
            << "[![QUIB](https://quib.app/p/5)](https://quib.app/i/5)";
        // This is 2^63 - 1. A double cannot hold it and would round it to 9223372036854775808, so
        // the row fails as soon as the id passes through a double on its way.
        QTest::newRow("largest id stays exact")
            << j("{'id': 9223372036854775807}") << qint64(9223372036854775807LL) << QString()
            << "https://quib.app/p/9223372036854775807"
            << "https://quib.app/i/9223372036854775807"
            << "[![QUIB](https://quib.app/p/9223372036854775807)](https://quib.app/i/"
               "9223372036854775807)";
        QTest::newRow("negative id")
            << j("{'id': -12}") << qint64(-12) << QString() << "https://quib.app/p/-12"
            << "https://quib.app/i/-12"
            << "[![QUIB](https://quib.app/p/-12)](https://quib.app/i/-12)";
    }
    void fromJson()
    {
        QFETCH(QByteArray, json);
        QFETCH(qint64, id);
        QFETCH(QString, url);
        QFETCH(QString, imageUrl);
        QFETCH(QString, pageUrl);
        QFETCH(QString, markdown);

        const Item item = Item::fromJson(parseObject(json), base);
        QVERIFY(item.isValid());
        QCOMPARE(item.id(), id);
        QCOMPARE(item.idText(), QString::number(id));
        QCOMPARE(item.url(), url);
        QCOMPARE(item.imageUrl(), imageUrl);
        QCOMPARE(item.pageUrl(), pageUrl);
        QCOMPARE(item.markdown(), markdown);
        // No row carries a creation time; the one null created_at must count as absent too.
        QVERIFY(!item.hasCreatedAt());
    }

    void fromJsonTypeFailure_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no id") << j("{'url': 'x'}");
        // Null counts as absent for the optional keys, but an id has no fallback, so here it ends
        // in a failure.
        QTest::newRow("null id") << j("{'id': null}");
        QTest::newRow("id as text") << j("{'id': '5'}");
        QTest::newRow("fractional id") << j("{'id': 5.5}");
        // One more than the largest qint64. It must be refused, not wrapped to a negative id or
        // clamped to the largest one.
        QTest::newRow("id beyond 64 bits") << j("{'id': 9223372036854775808}");
        QTest::newRow("id far beyond 64 bits") << j("{'id': 1e19}");
        QTest::newRow("id as boolean") << j("{'id': true}");
        // From here on the id is good and an optional key has the wrong type. Such a value throws;
        // it does not quietly give way to the fallback as null does.
        QTest::newRow("url as number") << j("{'id': 1, 'url': 5}");
        QTest::newRow("image_url as object") << j("{'id': 1, 'image_url': {}}");
        QTest::newRow("page_url as list") << j("{'id': 1, 'page_url': []}");
        QTest::newRow("markdown as boolean") << j("{'id': 1, 'markdown': false}");
        QTest::newRow("created_at as number") << j("{'id': 1, 'created_at': 17}");
    }
    void fromJsonTypeFailure()
    {
        QFETCH(QByteArray, json);
        QVERIFY_THROWS_EXCEPTION(TypeFailure, Item::fromJson(parseObject(json), base));
    }

    void createdAt_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDateTime>("time"); // invalid: no creation time
        // The part below a millisecond, 0 to 999, kept beside the time because QDateTime stops at
        // milliseconds.
        QTest::addColumn<int>("micros");

        QTest::newRow("extended with zone")
            << "2024-03-07T09:05:01.250Z" << utc(2024, 3, 7, 9, 5, 1, 250) << 0;
        QTest::newRow("lower-case z") << "2024-03-07T09:05:01z" << utc(2024, 3, 7, 9, 5, 1) << 0;
        // The six digits are split: .123456 becomes 123 ms in the QDateTime and 456 in micros.
        QTest::newRow("microseconds kept")
            << "2024-03-07T09:05:01.123456Z" << utc(2024, 3, 7, 9, 5, 1, 123) << 456;
        // The seventh digit is cut off, not rounded: .1234567 gives 456, where rounding would give
        // 457.
        QTest::newRow("digits below microseconds dropped")
            << "2024-03-07T09:05:01.1234567Z" << utc(2024, 3, 7, 9, 5, 1, 123) << 456;
        // A single digit is a fraction of a second, so ",5" means 500 ms, not 5 ms.
        QTest::newRow("comma fraction")
            << "2024-03-07T09:05:01,5Z" << utc(2024, 3, 7, 9, 5, 1, 500) << 0;
        QTest::newRow("blank instead of T")
            << "2024-03-07 09:05:01Z" << utc(2024, 3, 7, 9, 5, 1) << 0;
        QTest::newRow("basic form") << "20240307T090501Z" << utc(2024, 3, 7, 9, 5, 1) << 0;
        QTest::newRow("hours and minutes only")
            << "2024-03-07T09:05Z" << utc(2024, 3, 7, 9, 5) << 0;
        QTest::newRow("hours only") << "2024-03-07T09Z" << utc(2024, 3, 7, 9) << 0;
        // The offset is subtracted to reach UTC: 09:05:01 at +02:00 is 07:05:01Z.
        QTest::newRow("positive offset")
            << "2024-03-07T09:05:01+02:00" << utc(2024, 3, 7, 7, 5, 1) << 0;
        // Subtracting a negative offset can cross midnight: 23:30 plus 1:30 is 01:00 on 8 March.
        QTest::newRow("negative offset without colon")
            << "2024-03-07T23:30:00-0130" << utc(2024, 3, 8, 1, 0) << 0;
        QTest::newRow("offset hours only") << "2024-03-07T09:00:00+05" << utc(2024, 3, 7, 4) << 0;
        QTest::newRow("blank before zone")
            << "2024-03-07T09:05:01 +01:00" << utc(2024, 3, 7, 8, 5, 1) << 0;
        QTest::newRow("blank before Z") << "2024-03-07T09:05:01 Z" << utc(2024, 3, 7, 9, 5, 1) << 0;
        QTest::newRow("six-digit signed year")
            << "+002024-03-07T09:05:01Z" << utc(2024, 3, 7, 9, 5, 1) << 0;
        // Without separators the last four digits of the date are month and day, and what stands
        // before them is the year: 12024, 03, 07.
        QTest::newRow("five-digit year basic") << "120240307T000000Z" << utc(12024, 3, 7) << 0;
        QTest::newRow("no zone is local time")
            << "2024-03-07T09:05:01.007" << local(2024, 3, 7, 9, 5, 1, 7) << 0;
        QTest::newRow("date alone is local midnight") << "2024-03-07" << local(2024, 3, 7) << 0;
        // Hour 24 is accepted as midnight at the end of the day, so the result carries the next
        // date, 8 March.
        QTest::newRow("24:00 ends the day") << "2024-03-07T24:00Z" << utc(2024, 3, 8) << 0;

        // From here on the text cannot be read as a time. The item is still valid and merely has
        // no creation time, unlike a created_at of the wrong JSON type, which throws.
        QTest::newRow("empty") << "" << QDateTime() << 0;
        QTest::newRow("not a date") << "yesterday" << QDateTime() << 0;
        QTest::newRow("month 13") << "2024-13-07T09:05:01Z" << QDateTime() << 0;
        QTest::newRow("30 February") << "2024-02-30" << QDateTime() << 0;
        QTest::newRow("minute 60") << "2024-03-07T09:60Z" << QDateTime() << 0;
        QTest::newRow("three-digit year") << "224-03-07" << QDateTime() << 0;
        QTest::newRow("T without time") << "2024-03-07T" << QDateTime() << 0;
        // One blank before the zone is accepted above; a second one makes the whole text
        // unreadable.
        QTest::newRow("two blanks before zone") << "2024-03-07T09:05  Z" << QDateTime() << 0;
        QTest::newRow("trailing text") << "2024-03-07T09:05:01Z!" << QDateTime() << 0;
        QTest::newRow("fraction without digits") << "2024-03-07T09:05:01.Z" << QDateTime() << 0;
    }
    void createdAt()
    {
        QFETCH(QString, text);
        QFETCH(QDateTime, time);
        QFETCH(int, micros);

        QJsonObject object{{QStringLiteral("id"), 1}, {QStringLiteral("created_at"), text}};
        const Item item = Item::fromJson(object, base);
        QCOMPARE(item.hasCreatedAt(), time.isValid());
        // Without a time the optional is empty, and dereferencing it below would be undefined
        // behaviour.
        if (!time.isValid()) return;
        const Iso8601::DateTime read = *item.createdAtExact();
        QCOMPARE(read.time, time);
        // QDateTime compares instants, so a UTC time and a local time can be equal. The time spec
        // is compared separately to tell "Z" from a text without a zone.
        QCOMPARE(read.time.timeSpec(), time.timeSpec());
        QCOMPARE(read.micros, micros);
    }

    void format_data()
    {
        QTest::addColumn<QDateTime>("time");
        QTest::addColumn<int>("micros");
        QTest::addColumn<QString>("text");
        QTest::newRow("utc, milliseconds")
            << utc(2024, 3, 7, 9, 5, 1, 250) << 0 << "2024-03-07T09:05:01.250Z";
        // Three digits of milliseconds are followed by three of micros, both padded with zeros: 0
        // ms and 45 give .000045. With micros at 0 the last three digits are left out.
        QTest::newRow("utc, microseconds")
            << utc(2024, 3, 7, 9, 5, 1, 0) << 45 << "2024-03-07T09:05:01.000045Z";
        // Leaving out the designator is what makes the text read back as local time; a "Z" here
        // would shift the instant.
        QTest::newRow("local has no designator")
            << local(2024, 3, 7, 9, 5, 1, 7) << 0 << "2024-03-07T09:05:01.007";
        QTest::newRow("local, microseconds")
            << local(2024, 3, 7, 9, 5, 1, 7) << 999 << "2024-03-07T09:05:01.007999";
        // The offset itself is not kept: 09:00 at 3600 seconds east is written as 08:00 with a
        // "Z".
        QTest::newRow("offset time written as UTC")
            << QDateTime(QDate(2024, 3, 7), QTime(9, 0), Qt::OffsetFromUTC, 3600) << 0
            << "2024-03-07T08:00:00.000Z";
        // Years past 9999 take a sign and six digits, the form that createdAt reads in its
        // "six-digit signed year" row.
        QTest::newRow("five-digit year") << utc(12024, 3, 7) << 0 << "+012024-03-07T00:00:00.000Z";
    }
    void format()
    {
        QFETCH(QDateTime, time);
        QFETCH(int, micros);
        QFETCH(QString, text);
        QCOMPARE(Iso8601::format({time, micros}), text);
    }

    // What toJson writes, fromJson reads back as the same item at the same instant.
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("no time") << j("{'id': 1}");
        QTest::newRow("utc") << j("{'id': 2, 'created_at': '2024-03-07T09:05:01Z'}");
        QTest::newRow("utc with micros")
            << j("{'id': 3, 'created_at': '2024-03-07T09:05:01.123456+01:00'}");
        QTest::newRow("local") << j("{'id': 4, 'created_at': '2024-03-07 09:05'}");
        QTest::newRow("local with micros")
            << j("{'id': 5, 'created_at': '20240307T090501,000001'}");
        // QDate has no year 0, while ISO 8601 counts 0000 as the year before 0001. This row and
        // the next check that reader and writer agree on such years, not which QDate they yield.
        QTest::newRow("year zero") << j("{'id': 6, 'created_at': '0000-01-01T00:00Z'}");
        QTest::newRow("negative year") << j("{'id': 7, 'created_at': '-000044-03-15T12:00Z'}");
    }
    void roundTrip()
    {
        QFETCH(QByteArray, json);
        const Item first = Item::fromJson(parseObject(json), base);
        const Item second = Item::fromJson(first.toJson(), QStringLiteral("https://other.test"));
        QCOMPARE(second.id(), first.id());
        // Fallbacks were written as real values, so another base changes nothing.
        QCOMPARE(second.url(), first.url());
        QCOMPARE(second.imageUrl(), first.imageUrl());
        QCOMPARE(second.pageUrl(), first.pageUrl());
        QCOMPARE(second.markdown(), first.markdown());
        QCOMPARE(second.createdAtExact(), first.createdAtExact());
        if (first.hasCreatedAt())
            QCOMPARE(second.createdAt().timeSpec(), first.createdAt().timeSpec());
        // Covers the text writer as well: toJsonText builds its bytes separately from the object
        // compared above.
        QCOMPARE(Item::fromJson(parseObject(first.toJsonText()), base).createdAtExact(),
                 first.createdAtExact());
    }

    void toJsonText()
    {
        const QString markdown =
            QStringLiteral("[![QUIB](https://quib.app/p/8)](https://quib.app/i/8)");
        const Item withTime(8, QStringLiteral("u"), QStringLiteral("https://quib.app/p/8"),
                            QStringLiteral("https://quib.app/i/8"), markdown,
                            Iso8601::DateTime{utc(2024, 3, 7, 9, 5, 1, 250), 0});
        // Compares bytes, so the order of the keys is fixed too. A QJsonObject sorts its keys and
        // would put created_at first.
        QCOMPARE(withTime.toJsonText(),
                 j("{'id':8,'url':'u','image_url':'https://quib.app/p/8',"
                   "'page_url':'https://quib.app/i/8',"
                   "'markdown':'[![QUIB](https://quib.app/p/8)](https://quib.app/i/8)',"
                   "'created_at':'2024-03-07T09:05:01.250Z'}"));

        const Item withoutTime = Item::fromJson(parseObject(j("{'id': 8}")), base);
        // A missing time leaves the key out altogether instead of writing null.
        QVERIFY(!withoutTime.toJson().contains(QStringLiteral("created_at")));
        QVERIFY(!withoutTime.toJsonText().contains("created_at"));
        // With no time the markdown comes last, so the object must close right after it with no
        // comma left behind.
        QVERIFY(withoutTime.toJsonText().endsWith("https://quib.app/i/8)\"}"));
    }

    // The writer takes a short cut for plain text and whole numbers; whatever it writes
    // must be exactly what QJsonDocument writes for the same value.
    void orderedJsonMatchesQJsonDocument_data()
    {
        QTest::addColumn<QJsonValue>("value");
        QTest::newRow("url") << QJsonValue(QStringLiteral("https://quib.app/p/42.gif?a=1&b=%20"));
        QTest::newRow("empty") << QJsonValue(QString());
        QTest::newRow("quote") << QJsonValue(QStringLiteral("say \"yes\""));
        QTest::newRow("backslash") << QJsonValue(QStringLiteral("a\\b"));
        QTest::newRow("controls") << QJsonValue(QStringLiteral("tab\tline\nbell\x07"));
        QTest::newRow("delete") << QJsonValue(QStringLiteral("del\x7f"));
        // The last character lies outside the 16-bit range and is stored as a surrogate pair,
        // which must come out as one character.
        QTest::newRow("non-ascii") << QJsonValue(QStringLiteral("caf\u00e9 \u2028 \U0001F600"));
        QTest::newRow("slash") << QJsonValue(QStringLiteral("</script>"));
        QTest::newRow("id") << QJsonValue(qint64(9007199254740991));
        // 2^53 + 1, the first whole number a double cannot hold; through a double it would be
        // written as 9007199254740992. The row before is still exact either way.
        QTest::newRow("big id") << QJsonValue(qint64(9007199254740993));
        QTest::newRow("negative") << QJsonValue(qint64(-7));
        QTest::newRow("zero") << QJsonValue(0);
        QTest::newRow("fraction") << QJsonValue(1.5);
        QTest::newRow("true") << QJsonValue(true);
        QTest::newRow("null") << QJsonValue(QJsonValue::Null);
    }
    void orderedJsonMatchesQJsonDocument()
    {
        QFETCH(QJsonValue, value);
        // A QJsonDocument holds an array or an object, not a bare value, so the value is wrapped
        // and the brackets cut off again: "[true]" has 6 bytes, and mid(1, 4) leaves "true".
        const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
        QCOMPARE(OrderedJson::valueText(value), wrapped.mid(1, wrapped.size() - 2));
    }

    void formatLabel_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("label");
        QTest::newRow("gif") << "https://a.test/x/cat.gif"
                             << "GIF";
        QTest::newRow("png") << "https://a.test/cat.png"
                             << "PNG";
        // The case is ignored, and "jpg" and "jpeg" share one label.
        QTest::newRow("upper-case JPG") << "https://a.test/CAT.JPG"
                                        << "JPEG";
        QTest::newRow("jpeg") << "https://a.test/cat.jpeg"
                              << "JPEG";
        QTest::newRow("webp") << "https://a.test/cat.webp"
                              << "WEBP";
        // The query has to go before the extension is looked for; the last dot of the whole
        // address would give GIF.
        QTest::newRow("query after the name") << "https://a.test/cat.png?size=2.gif"
                                              << "PNG";
        QTest::newRow("fragment after the name") << "https://a.test/cat.gif#x.png"
                                                 << "GIF";
        QTest::newRow("no dot") << "https://a.test/cat"
                                << "";
        // Only the last path segment counts: the dot in "v1.2" belongs to a folder.
        QTest::newRow("dot only in a folder") << "https://a.test/v1.2/cat"
                                              << "";
        QTest::newRow("dot in the host only") << "https://cdn.example.com/"
                                              << "";
        QTest::newRow("other extension") << "https://a.test/cat.bmp"
                                         << "";
        QTest::newRow("empty") << ""
                               << "";
        // A blank in the host leaves no usable address, so there is no label despite the ending; a
        // blank in the query is tolerated further down.
        QTest::newRow("not a URL") << "http://a b.test/cat.png"
                                   << "";
        // Addresses a browser opens, though a strict parse refuses them.
        QTest::newRow("bar in the query") << "https://a.test/cat.gif?a|b"
                                          << "GIF";
        QTest::newRow("blank in the query") << "https://a.test/cat.png?q=a b"
                                            << "PNG";
        QTest::newRow("braces in the fragment") << "https://a.test/cat.webp#{x}"
                                                << "WEBP";
    }
    void formatLabel()
    {
        QFETCH(QString, url);
        QFETCH(QString, label);
        // Image address, page address and markdown stay empty, so the label can come from url
        // alone.
        const Item item(1, url, {}, {}, {}, std::nullopt);
        QCOMPARE(item.formatLabel(), label);
    }

    // Two items are equal when their ids are: a and b differ in page and markdown yet match, while
    // a and c share a page and do not.
    void equality()
    {
        const Item a =
            Item::fromJson(parseObject(j("{'id': 5, 'page_url': 'https://a.test'}")), base);
        const Item b =
            Item::fromJson(parseObject(j("{'id': 5, 'page_url': 'https://b.test'}")), base);
        const Item c =
            Item::fromJson(parseObject(j("{'id': 6, 'page_url': 'https://a.test'}")), base);
        QVERIFY(a == b);
        QVERIFY(!(a != b));
        QVERIFY(a != c);
        // The list holds b and not a itself; contains finds it through operator==, so an item read
        // anew is found among older ones.
        QVERIFY((QList<Item>{b, c}.contains(a)));
        // Through QVariant, an item is never equal to a value of another type.
        QVERIFY(QVariant::fromValue(a) == QVariant::fromValue(b));
        QVERIFY(QVariant::fromValue(a) != QVariant(qint64(5)));
        QVERIFY(QVariant::fromValue(a) != QVariant(QStringLiteral("5")));
    }

    void nowLocalIsLocalWithMicroseconds()
    {
        const Iso8601::DateTime now = Iso8601::nowLocal();
        QCOMPARE(now.time.timeSpec(), Qt::LocalTime);
        QVERIFY(now.micros >= 0 && now.micros <= 999);
        // Writing and reading again must lose nothing: the text has six fraction digits when
        // micros is not 0, and no designator, so it comes back as local time.
        const auto reread = Iso8601::parse(Iso8601::format(now));
        QVERIFY(reread.has_value());
        QCOMPARE(*reread, now);
    }
};

// Runs on a QCoreApplication, without a display, as nothing here draws. The moc file is included
// below because the Q_OBJECT class is defined in a source file, not in a header.
QTEST_GUILESS_MAIN(TestItem)
#include "tst_item.moc"
