#pragma once

#include <QString>

class BenchFixture;

// Live updates under load: subscribed clients (in a thread of their own) while one desk books,
// each booking on its own resource and day so every notification names one booking.
struct LiveBenchResult {
    double p50Ms = 0; // from the start of a booking to a subscriber hearing of it
    double p99Ms = 0;
    double cpuWithUs = 0;    // server processor time of the bookings with subscribers
    double cpuWithoutUs = 0; // and of as many bookings before anyone subscribed
    qint64 heard = 0;
    qint64 expected = 0;
    QString error;
};

LiveBenchResult runLiveBench(BenchFixture &fx, int subscribers, int bookings);
