#include "seeder.h"

#include "image_kind.h"
#include "item_store.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <numeric>

namespace {

QStringList sampleFiles()
{
    QStringList files = QDir(QStringLiteral(":/samples")).entryList(QDir::Files, QDir::Name);
    for (QString& file : files)
        file.prepend(QStringLiteral(":/samples/"));
    return files;
}

// A stride through the samples that is coprime with their number visits each
// once per round and mixes the formats on every page of the listing.
int strideFor(int n)
{
    int stride = 7;
    while (n > 1 && std::gcd(stride, n) != 1)
        ++stride;
    return stride;
}

} // namespace

int Seeder::sampleCount()
{
    return int(sampleFiles().size());
}

int Seeder::seed(ItemStore& store, std::optional<int> count, const QDateTime& now)
{
    const QStringList files = sampleFiles();
    if (files.isEmpty()) return 0;
    const bool seeded = store.meta(QStringLiteral("seeded")).has_value();
    const qint64 have = store.count();
    int wanted = 0;
    if (!seeded)
        wanted = count.value_or(int(files.size()));
    else if (count && *count > have)
        wanted = int(*count - have);

    const int stride = strideFor(int(files.size()));
    store.begin();
    try {
        for (int i = 0; i < wanted; ++i) {
            QFile file(files.at(qint64(i) * stride % files.size()));
            file.open(QIODevice::ReadOnly);
            const QByteArray bytes = file.readAll();
            const auto kind = ImageKind::sniff(bytes);
            if (!kind) continue;
            // Older items first, minutes apart, so the newest is "just now".
            const QDateTime created = now.addSecs(-qint64(wanted - 1 - i) * 7 * 60);
            store.add(bytes, kind->mimeType, kind->extension, QString(),
                      created.toString(Qt::ISODateWithMs));
        }
        store.setMeta(QStringLiteral("seeded"), QStringLiteral("1"));
    } catch (...) {
        store.commit();
        throw;
    }
    store.commit();
    return wanted;
}
