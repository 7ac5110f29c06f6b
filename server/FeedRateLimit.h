#pragma once

#include <chrono>
#include <QHash>
#include <QString>

// Requests per client address: each address has a bucket of `burst` requests refilled at `perSecond`,
// and a request that finds it empty is refused with the seconds until the next one fits. At most
// maxAddresses buckets are kept: full ones go first (a new bucket knows as much), then the longest
// quiet, so a flood of addresses costs bounded memory. Used from one thread.
class FeedRateLimit
{
public:
    using Clock = std::chrono::steady_clock;

    FeedRateLimit(double perSecond, int burst, int maxAddresses);

    // 0 when the request may go on (it is counted); else the seconds to wait, at least 1.
    int take(const QString &address, Clock::time_point now = Clock::now());
    qsizetype size() const { return m_buckets.size(); }
    // What an address is counted under: IPv4 as it is (also when mapped into IPv6), IPv6 by its /64,
    // which one client usually has whole.
    static QString keyOf(const QString &peerAddress);

private:
    struct Bucket {
        double tokens = 0;
        Clock::time_point last;
    };
    double refilled(const Bucket &b, Clock::time_point now) const;
    void makeRoom(Clock::time_point now);

    const double m_perSecond;
    const int m_burst;
    const int m_maxAddresses;
    QHash<QString, Bucket> m_buckets;
};
