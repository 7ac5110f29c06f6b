/*
 * Runs the calendar feed's listener on a thread of its own and takes it down again. The
 * constructor sizes the worker pool and names the thread. start checks the listen address, starts
 * the thread, moves a new listener onto it and opens the port through a blocking call into that
 * thread, calling stop again if listening fails. stop shuts the listener down on its own thread,
 * drops queued work, waits for running work, then ends the thread, whose finished signal deletes
 * the listener.
 */
#include "CalendarFeed.h"

#include "CalendarFeedListener.h"
#include "ServerConfig.h"

CalendarFeed::CalendarFeed(const ServerConfig &config, StatementWatchdog &watchdog)
    : m_config(config), m_watchdog(watchdog), m_tokens(config),
      m_rate(config.icsRate, config.icsBurst, config.icsRateAddresses)
{
    m_workers.setMaxThreadCount(kWorkers);
    m_thread.setObjectName(QStringLiteral("calendar feed"));
}

CalendarFeed::~CalendarFeed()
{
    stop();
}

bool CalendarFeed::start(const QSslConfiguration &tls, QString *error)
{
    const QHostAddress address(m_config.icsListen);
    if (address.isNull()) {
        *error = QStringLiteral("ics_listen is no address: %1").arg(m_config.icsListen);
        return false;
    }
    m_thread.start();
    m_listener = new CalendarFeedListener(m_config, tls, m_tokens, m_rate, m_workers, m_watchdog);
    m_listener->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_listener, &QObject::deleteLater, Qt::DirectConnection);
    bool listening = false;
    // The lambda captures the locals listening and address by reference; the blocking queued call
    // keeps them alive until it has run on the feed's thread.
    QMetaObject::invokeMethod(
        m_listener,
        [&] {
            m_listener->setListenBacklogSize(256);
            listening = m_listener->listen(address, m_config.icsPort);
            m_port = m_listener->serverPort();
            if (!listening)
                *error = m_listener->errorString();
        },
        Qt::BlockingQueuedConnection);
    if (!listening)
        stop();
    return listening;
}

void CalendarFeed::stop()
{
    if (!m_listener)
        return;
    QMetaObject::invokeMethod(
        m_listener, [this] { m_listener->shutdown(); }, Qt::BlockingQueuedConnection);
    // A calendar being made goes on to its end; its reply finds no connection.
    m_workers.clear();
    m_workers.waitForDone();
    m_thread.quit();
    m_thread.wait();
    // Cleared last, so a second stop returns at once, as when a failed start has already stopped
    // and the destructor calls stop again.
    m_listener = nullptr;
}
