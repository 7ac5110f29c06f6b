#include "ServerSession.h"

#include "ServerConfig.h"

#include <QTcpSocket>

ServerSession::ServerSession(qintptr socketDescriptor, const ServerConfig &config, TokenStore &tokens)
    : m_descriptor(socketDescriptor), m_config(config), m_handler(config, tokens)
{
}

ServerSession::~ServerSession() = default;

void ServerSession::start()
{
    m_socket = new QTcpSocket(this);
    if (!m_socket->setSocketDescriptor(m_descriptor)) {
        emit finished();
        return;
    }
    m_socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    connect(m_socket, &QTcpSocket::readyRead, this, &ServerSession::onReadyRead);
    connect(m_socket, &QTcpSocket::disconnected, this, &ServerSession::finished);
}

void ServerSession::send(const QByteArray &cbor)
{
    m_socket->write(ovnet::WireFrame::pack(cbor, m_config.compressionLevel));
    m_socket->flush();
}

void ServerSession::onReadyRead()
{
    m_reader.append(m_socket->readAll());
    for (;;) {
        switch (m_reader.state()) {
        case ovnet::FrameReader::State::NeedMore:
            return;
        case ovnet::FrameReader::State::Oversized:
            // Nothing sane can follow a length like that: drop the connection.
            m_reader.clear();
            m_socket->abort();
            emit finished();
            return;
        case ovnet::FrameReader::State::Ready:
            break;
        }
        const auto plain = ovnet::WireFrame::inflate(m_reader.take());
        if (!plain) {
            send(RequestHandler::errorReply(QStringLiteral("Malformed request")));
            m_socket->disconnectFromHost();
            return;
        }
        send(m_handler.handle(*plain));
        if (m_socket->state() != QAbstractSocket::ConnectedState)
            return;
    }
}
