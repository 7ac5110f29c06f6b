/*
 * Holds the fixed target for each reported figure and checks measured figures against it. print
 * writes every target as a figure of its own, so the targets also land in the report's values.
 * check walks the same list, looks up each figure by its plain name and prints one verdict line
 * per target. Only a measured figure that misses makes it return false.
 */
#include "BenchTargets.h"

#include "BenchReport.h"

const QList<BenchTargets::Target> &BenchTargets::all()
{
    // Built once on first call. The names must match the names the benchmark parts print, or check
    // reports them as not measured.
    static const QList<Target> targets{
        {"roundtrip_ratio", 1.5, Kind::AtMost},
        {"rows100k_ratio", 1.3, Kind::AtMost},
        {"tls_roundtrip_ratio", 1.15, Kind::AtMost}, // TLS costs the cipher, nothing more
        {"tls_rows100k_ratio", 1.10, Kind::AtMost},  // the fetch over TLS against plain TCP
        {"roundtrip_vs_same_transaction_ratio", 4, Kind::AtMost},
        {"roundtrip_hop_vs_floor_ratio", 4, Kind::AtMost},
        // Our three tiers against the engine's own server (two tiers): no slower.
        {"roundtrip_vs_engine_remote_ratio", 1.0, Kind::AtMost},
        {"rows100k_vs_engine_remote_ratio", 1.0, Kind::AtMost},
        {"clients_200_p99_ms", 50, Kind::AtMost},
        {"clients_200_scaling", 0.8, Kind::AtLeast},
        {"grid100k_worst_frame_ms", 16, Kind::AtMost},
        {"load_throughput_ops", 706, Kind::AtLeast}, // twice the first measured run's 353
        {"dataset100k_memory_vs_raw_ratio", 3, Kind::AtMost},
        {"dataset100k_wide_memory_vs_raw_ratio", 3, Kind::AtMost},
        {"clients_50_scaling", 0.8, Kind::AtLeast},
        {"clients_50_p99_ms", 100, Kind::AtMost},
        {"grid100k_open_scroll_ratio", 1.2, Kind::AtMost},
        {"grid100k_sort_vs_inprocess_ratio", 1.3, Kind::AtMost},
        {"grid100k_memory_vs_raw_ratio", 3, Kind::AtMost},
        {"grid1m_open_vs_screen_count_ratio", 1.2, Kind::AtMost},
        {"grid1m_client_memory_mb", 64, Kind::AtMost},
        {"grid1m_jump_fetched_vs_shown_ratio", 4, Kind::AtMost}, // a jump fetches about what it shows
        {"grid1m_sort_vs_screen_count_ratio", 1.2, Kind::AtMost},
        {"refbook100k_open_ratio", 1.3, Kind::AtMost},
        {"refbook_lookup_ratio", 2, Kind::AtMost},
        {"marks100k_vs_qset_ratio", 3, Kind::AtMost},
        {"report10k_prepare_vs_fetch_ratio", 3, Kind::AtMost},
        {"preview500_first_page_ms", 1000, Kind::AtMost},
        {"scheduler2k_worst_frame_ms", 16, Kind::AtMost},
        {"scheduler2k_switch_vs_roundtrip_fetch_ratio", 2, Kind::AtMost},
        {"reserves5k_findfree_vs_fetch_ratio", 5, Kind::AtMost},
        {"live_latency_p99_ms", 500, Kind::AtMost},
        {"live_server_cpu_ratio", 1.2, Kind::AtMost}, // relaying to 50 desks against no subscriber
    };
    return targets;
}

void BenchTargets::print(BenchReport &report)
{
    for (const Target &t : all())
        report.figure(("target_" + t.figure).constData(), t.value, 2);
}

bool BenchTargets::check(const QHash<QByteArray, double> &figures, double slack, BenchReport &report)
{
    bool allMet = true;
    for (const Target &t : all()) {
        const auto it = figures.constFind(t.figure);
        // A figure absent from the map still gets its line but leaves allMet unchanged, so a
        // partial run can pass.
        if (it == figures.cend()) { // a part that was not run
            report.text(("check_" + t.figure).constData(), QStringLiteral("not measured"));
            continue;
        }
        // Slack widens the limit in the figure's favour. With slack 0.2, an at-most target of 1.5
        // passes up to 1.8, and an at-least target of 0.8 passes down to 0.64.
        const bool met = t.kind == Kind::AtMost ? *it <= t.value * (1 + slack) : *it >= t.value * (1 - slack);
        const QString verdict = met ? QStringLiteral("ok") : QStringLiteral("miss");
        // Checking continues after a miss, so every target gets its line.
        allMet = allMet && met;
        report.text(("check_" + t.figure).constData(), verdict);
    }
    return allMet;
}
