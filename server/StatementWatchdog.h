#pragma once

#include <chrono>
#include <condition_variable>
#include <ibase.h>
#include <map>
#include <mutex>
#include <thread>

// Cancels running statements whose client has hung up, that ran past the statement time-out,
// or that are still running when the server stops. One thread looks at all of them.
class StatementWatchdog
{
public:
    enum class Reason { None, TimedOut, ClientGone, Shutdown };

    explicit StatementWatchdog(int timeoutMs);
    ~StatementWatchdog();
    StatementWatchdog(const StatementWatchdog &) = delete;
    StatementWatchdog &operator=(const StatementWatchdog &) = delete;

    // Watches the statement(s) of one request on `db` for the client on socket `fd`.
    class Watch
    {
    public:
        Watch(StatementWatchdog &dog, isc_db_handle *db, int fd);
        ~Watch();
        Reason reason() const; // why it was cancelled, None when it was not
    private:
        StatementWatchdog &m_dog;
        int m_id;
    };

    void cancelAll(); // at shutdown: running and later statements are cancelled
    int timeoutMs() const { return m_timeoutMs; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; } // statements started from now on
    bool stopping() const;

private:
    struct Entry {
        isc_db_handle *db;
        int fd;
        std::chrono::steady_clock::time_point deadline;
        Reason reason = Reason::None;
    };
    int add(isc_db_handle *db, int fd);
    void remove(int id);
    void run();
    void cancel(Entry &e, Reason why);
    static bool peerGone(int fd);

    std::atomic<int> m_timeoutMs;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::map<int, Entry> m_entries;
    int m_nextId = 1;
    bool m_stopping = false;
    bool m_quit = false;
    std::thread m_thread;
};
