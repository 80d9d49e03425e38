#pragma once

#include <QDateTime>
#include <optional>

class ItemStore;

// Fills a new service with the built-in sample pictures, so a first start shows
// something. Seeds once per database; a larger count given later tops it up.
class Seeder {
public:
    // Returns how many items were added. `count` none: one item per sample.
    static int seed(ItemStore& store, std::optional<int> count, const QDateTime& now);
    static int sampleCount();
};
