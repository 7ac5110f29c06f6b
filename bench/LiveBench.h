#pragma once

#include <QString>

class BenchFixture;

// Live updates under load: subscribed clients (in a thread of their own) while one desk books.
// Apart: each booking on its own day, every client watching all those days, so every booking is
// one notification to each client (nothing to merge). Shared day: every booking on the one day all
// clients show, as at a front desk; the server merges what comes close together.
struct LiveBenchResult {
    double p50Ms = 0; // from the start of a booking to a subscriber hearing of it (or of a later one)
    double p99Ms = 0;
    double cpuWithUs = 0;    // server processor time of the bookings with subscribers
    double cpuWithoutUs = 0; // and of as many bookings while the same clients want nothing
    double cpuIdleUs = 0;    // a second of the subscribers connected and nothing booked
    qint64 heard = 0;
    qint64 expected = 0;
    QString error;
};

enum class LiveBenchMode { Apart, SharedDay };

LiveBenchResult runLiveBench(BenchFixture &fx, int subscribers, int bookings, LiveBenchMode mode);
