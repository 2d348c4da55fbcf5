#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <QObject>
#include <QTcpSocket>

// The data connection of one transfer (passive mode: we connect to the
// server). It hands on the bytes as they arrive and tells when the server
// has closed it, which is how FTP marks the end of a LIST or RETR.
class FtpDataChannel : public QObject
{
    Q_OBJECT

public:
    explicit FtpDataChannel(QObject *parent = nullptr);

    void connectToHost(const QHostAddress &address, quint16 port);
    void close();
    qint64 bytesReceived() const { return m_bytesReceived; }

signals:
    void connected();
    void received(const QByteArray &data);
    // The server closed the connection after all data were handed on.
    void finished();
    void failed(const QString &reason);

private:
    void socketReadyRead();
    void socketError(QAbstractSocket::SocketError error);

    QTcpSocket m_socket;
    qint64 m_bytesReceived = 0;
    bool m_open = false;
};
