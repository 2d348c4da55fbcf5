/*
 * Runs one passive-mode data connection over a QTcpSocket: connectToHost() resets the byte count
 * and marks the channel open, each readyRead passes its bytes on through received(), and a close
 * by the server becomes finished() while any other socket error becomes failed(). m_open guards
 * every handler, so after close(), finished() or failed() no further received(), finished() or
 * failed() is emitted.
 */
#include "ftpdatachannel.h"

#include "ftplogging.h"

FtpDataChannel::FtpDataChannel(QObject *parent)
    : QObject(parent)
{
    connect(&m_socket, &QAbstractSocket::connected, this, &FtpDataChannel::connected);
    connect(&m_socket, &QIODevice::readyRead, this, &FtpDataChannel::socketReadyRead);
    connect(&m_socket, &QAbstractSocket::errorOccurred, this, &FtpDataChannel::socketError);
}

void FtpDataChannel::connectToHost(const QHostAddress &address, quint16 port)
{
    qCDebug(lcFtp) << "data connection to" << address << port;
    // The count is per transfer, so it starts again at zero.
    m_bytesReceived = 0;
    m_open = true;
    m_socket.connectToHost(address, port);
}

void FtpDataChannel::close()
{
    m_open = false;
    m_socket.abort();
}

void FtpDataChannel::socketReadyRead()
{
    if (!m_open)
        return;
    const QByteArray data = m_socket.readAll();
    if (data.isEmpty())
        return;
    m_bytesReceived += data.size();
    emit received(data);
}

void FtpDataChannel::socketError(QAbstractSocket::SocketError error)
{
    if (!m_open)
        return;
    if (error == QAbstractSocket::RemoteHostClosedError) {
        // Whatever is still buffered belongs to the transfer: hand it on
        // before reporting the end.
        while (m_open && m_socket.bytesAvailable() > 0)
            socketReadyRead();
        // A receiver of received() may have called close(); then finished() is not emitted.
        if (!m_open)
            return;
        m_open = false;
        qCDebug(lcFtp) << "data connection closed after" << m_bytesReceived << "bytes";
        emit finished();
        return;
    }
    m_open = false;
    const QString reason = m_socket.errorString();
    m_socket.abort();
    emit failed(reason);
}
