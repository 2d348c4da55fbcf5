#include "replyguard.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// What the toolkit may hold of a reply beyond the guard's buffer: its network
// thread stops reading from the connection while this much waits for the GUI
// thread, so a GUI thread that is busy for a while does not let it pile up.
const qint64 inFlightBytes = 64 * 1024;

} // namespace

void ReplyGuard::prepare(QNetworkRequest& request)
{
    request.setRawHeader("Accept-Encoding", "gzip, deflate");
}

ReplyGuard::ReplyGuard(QNetworkReply* reply, const Limits& limits)
    : QObject(reply)
    , m_reply(reply)
    , m_body(limits.maxBytes)
{
    reply->setReadBufferSize(inFlightBytes);
    connect(reply, &QIODevice::readyRead, this, &ReplyGuard::takeArrived);
    // The headers count as something received, as every body byte does.
    connect(reply, &QNetworkReply::metaDataChanged, this, [this] {
        m_idle.start();
        m_body.setContentEncoding(m_reply->rawHeader("Content-Encoding"));
    });
    connect(reply, &QNetworkReply::finished, this, &ReplyGuard::stop);
    m_idle.setSingleShot(true);
    m_total.setSingleShot(true);
    connect(&m_idle, &QTimer::timeout, reply, &QNetworkReply::abort);
    connect(&m_total, &QTimer::timeout, reply, &QNetworkReply::abort);
    m_idle.start(limits.idleMs);
    m_total.start(limits.totalMs);
}

void ReplyGuard::takeArrived()
{
    m_idle.start();
    // Everything waiting, every time: the toolkit hands over more only once
    // this is read.
    if (m_body.take(m_reply->readAll()) != BoundedBody::Taken::Yes) {
        // abort(), not close(): close() would leave the connection open.
        m_reply->abort();
    }
}

void ReplyGuard::stop()
{
    m_idle.stop();
    m_total.stop();
}

QByteArray ReplyGuard::takeBody(QNetworkReply* reply)
{
    auto* guard = reply->findChild<ReplyGuard*>(QString(), Qt::FindDirectChildrenOnly);
    if (!guard)
        return reply->readAll();
    // What still waits in the reply goes through the same limit and decoding.
    if (reply->bytesAvailable() > 0)
        guard->m_body.take(reply->readAll());
    QByteArray body;
    body.swap(guard->m_body.bytes());
    return body;
}
