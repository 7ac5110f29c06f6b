#pragma once

#include <QString>

namespace ovnet
{
class WireClient;
}

// The bench table as a reference book: opened in the book form (metadata, statement, grid mode,
// layout) against the grid opening the same rows in the same order; and a code look-up against the
// trivial round trip.
struct RefBooksBenchResult {
    double bookOpenMs = 0; // median: book form from a cold metadata cache to the last row painted
    double gridOpenMs = 0; // median: the grid opening the same rows in the same order
    double lookupUs = 0;   // median: a code typed and looked up
    double trivialUs = 0;  // median: the trivial statement's round trip
    QString error;
};

RefBooksBenchResult runRefBooksBench(ovnet::WireClient &client, int repetitions, int lookups);
