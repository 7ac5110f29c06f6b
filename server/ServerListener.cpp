#include "ServerListener.h"

#include "ServerSession.h"

#include <QThread>

ServerListener::ServerListener(const ServerConfig &config, TokenStore &tokens, QObject *parent)
    : QTcpServer(parent), m_config(config), m_tokens(tokens)
{
}

ServerListener::~ServerListener()
{
    shutdown();
}

void ServerListener::incomingConnection(qintptr socketDescriptor)
{
    auto *thread = new QThread(this);
    auto *session = new ServerSession(socketDescriptor, m_config, m_tokens);
    session->moveToThread(thread);
    connect(thread, &QThread::started, session, &ServerSession::start);
    connect(session, &ServerSession::finished, thread, &QThread::quit);
    // The session (and its database attachment) is destroyed in its own thread.
    connect(thread, &QThread::finished, session, &QObject::deleteLater, Qt::DirectConnection);
    connect(thread, &QThread::finished, this, [this, thread] {
        m_threads.removeOne(thread);
        thread->deleteLater();
    });
    m_threads << thread;
    thread->start();
}

void ServerListener::shutdown()
{
    close();
    const QList<QThread *> threads = m_threads;
    for (QThread *t : threads)
        t->quit();
    for (QThread *t : threads)
        t->wait();
}
