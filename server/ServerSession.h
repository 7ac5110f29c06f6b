#pragma once

#include "RequestHandler.h"
#include "WireFrame.h"

#include <QObject>

class QTcpSocket;

// One client connection, living in its own thread: reads frames, answers them in order.
class ServerSession : public QObject
{
    Q_OBJECT
public:
    ServerSession(qintptr socketDescriptor, const ServerConfig &config, TokenStore &tokens);
    ~ServerSession() override;

public slots:
    void start();

signals:
    void finished();

private:
    void onReadyRead();
    void send(const QByteArray &cbor);

    qintptr m_descriptor;
    const ServerConfig &m_config;
    RequestHandler m_handler;
    QTcpSocket *m_socket = nullptr;
    ovnet::FrameReader m_reader;
};
