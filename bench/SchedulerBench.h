#pragma once

#include <QString>

namespace ovnet
{
class WireClient;
}

// The appointment book on a busy day: 2,000 appointments over 50 resources painted and scrolled
// offscreen frame by frame, and the switch to that group against a trivial round trip plus the fetch
// of the same rows.
struct SchedulerBenchResult {
    double worstFrameMs = 0;
    double medianFrameMs = 0;
    double switchMs = 0;    // median: group button to a reloaded scheduler
    double roundtripMs = 0; // median: a trivial statement
    double fetchMs = 0;     // median: the appointments and resources of the group into datasets
    int events = 0;
    QString error;
};

SchedulerBenchResult runSchedulerBench(ovnet::WireClient &client, int repetitions, int frames);
