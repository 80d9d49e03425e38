#include "platform/platform.h"
#include "probes.h"
#include "records/item.h"
#include "settings_file.h"
#include "state/stash_store.h"

#include <QCoreApplication>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// Small hot paths timed in a loop: decoding a listing reply and a stash add.
namespace {

QJsonObject itemObject(qint64 id)
{
    const QString n = QString::number(id);
    return QJsonObject{
        {"id", id},
        {"url", "https://quib.app/p/" + n + ".gif"},
        {"image_url", "https://quib.app/p/" + n + ".gif"},
        {"page_url", "https://quib.app/i/" + n},
        {"markdown", "![LGTM](https://quib.app/p/" + n + ".gif)"},
        {"created_at", "2026-12-15T10:11:12.123456Z"},
    };
}

// A reply body as the service sends it for a page of 100.
QByteArray listingReply()
{
    QJsonArray items;
    for (int i = 0; i < 100; ++i)
        items.append(itemObject(3000 - i));
    return QJsonDocument(QJsonObject{{"items", items}, {"total", 3000}, {"has_more", true}})
        .toJson(QJsonDocument::Compact);
}

void decodeListing(int runs)
{
    const QByteArray body = listingReply();
    const QString base = QStringLiteral("https://quib.app");
    QList<double> parseAndDecode, decodeOnly;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        const QJsonObject object = QJsonDocument::fromJson(body).object();
        const qint64 parsedNs = timer.nsecsElapsed();
        QList<Item> items;
        items.reserve(100);
        for (const QJsonValue& value : object.value(QStringLiteral("items")).toArray())
            items.append(Item::fromJson(value.toObject(), base));
        const qint64 totalNs = timer.nsecsElapsed();
        if (items.size() != 100) qFatal("decoded %d items", int(items.size()));
        parseAndDecode.append(double(totalNs) / 1e6);
        decodeOnly.append(double(totalNs - parsedNs) / 1e6);
    }
    Probes::reportAll(QStringLiteral("decode_listing_ms"), decodeOnly);
    Probes::reportAll(QStringLiteral("parse_decode_listing_ms"), parseAndDecode);
}

// Each timed add meets a full stash of 100: it encodes all of it and writes the file.
void stashAdd(int runs)
{
    QTemporaryDir dir;
    SettingsFile settings(dir.filePath(QStringLiteral("stash.conf")), nullptr);
    Platform::registerSettings(&settings);
    StashStore store(QStringLiteral("https://quib.app"));
    QCoro::waitFor(store.load());
    const QString base = QStringLiteral("https://quib.app");
    for (int i = 0; i < StashStore::capacity; ++i)
        QCoro::waitFor(store.addTask(Item::fromJson(itemObject(i + 1), base)));
    // Two readings per add: the time the caller (the window's thread) spends in it, that
    // is encoding the stash and handing the text to the settings writer; and the time
    // until the add completes, with the file flushed to disk by the writer's thread.
    QList<double> times;
    QList<double> durable;
    for (int run = 0; run < runs; ++run) {
        const Item item = Item::fromJson(itemObject(10000 + run), base);
        QElapsedTimer timer;
        timer.start();
        QCoro::Task<void> adding = store.addTask(item);
        times.append(double(timer.nsecsElapsed()) / 1e6);
        QCoro::waitFor(std::move(adding));
        durable.append(double(timer.nsecsElapsed()) / 1e6);
    }
    if (store.count() != StashStore::capacity) qFatal("stash holds %d", store.count());
    Probes::reportAll(QStringLiteral("stash_add_ms"), times);
    Probes::reportAll(QStringLiteral("stash_add_durable_ms"), durable);
    Platform::registerSettings(nullptr);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    decodeListing(200);
    stashAdd(50);
    return 0;
}
