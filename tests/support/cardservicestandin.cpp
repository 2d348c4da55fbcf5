/*
 * Runs the card service script as a child process through a FixtureProcess and hands it replies as
 * files in a temporary folder. Each setter writes one file named after the card number, with the
 * suffix .xml for a stored body or .stream for a played one, whose first line says how it is
 * played and the rest is the body's start. Every output line after the "ready " line lands in the
 * request log. requests(), waitForRequests() and clearRequests() first drain output still pending,
 * so they see the log as it stands.
 */
#include "cardservicestandin.h"

#include <QDeadlineTimer>
#include <QFile>

CardServiceStandIn::CardServiceStandIn()
{
    // Only lines after the ready one reach here; earlier ones are kept by FixtureProcess for its
    // error string.
    QObject::connect(&m_service, &FixtureProcess::lineReceived,
                     [this](const QString& line) { m_requests << line; });
}

CardServiceStandIn::~CardServiceStandIn()
{
    stop();
}

bool CardServiceStandIn::start(quint16 port)
{
    // Without the folder the service would have nowhere to read replies from, so start gives up
    // before running it.
    if (!m_replies.isValid()) {
        m_errorString = QStringLiteral("no temporary folder for the replies");
        return false;
    }
    const auto greets = [](const QString& line) { return line.startsWith(QLatin1String("ready ")); };
    if (!m_service.start(QStringLiteral(CARD_SERVICE_PYTHON),
                         {QStringLiteral(CARD_SERVICE_SCRIPT), QStringLiteral("--port"), QString::number(port),
                          QStringLiteral("--replies"), m_replies.path()},
                         greets)) {
        m_errorString = m_service.errorString();
        return false;
    }
    return true;
}

void CardServiceStandIn::stop()
{
    m_service.stop();
}

void CardServiceStandIn::setReply(const QString& number, const QByteArray& body)
{
    writeReply(number, QStringLiteral("xml"), body);
}

void CardServiceStandIn::setLongReply(const QString& number, const QByteArray& start, qint64 length)
{
    // For example, length 1000 makes the reply file start with the line "length 1000", followed by
    // start.
    setPlayedReply(number, "length " + QByteArray::number(length), start);
}

void CardServiceStandIn::setEndlessReply(const QString& number, const QByteArray& start)
{
    setPlayedReply(number, "endless", start);
}

void CardServiceStandIn::setPlayedReply(const QString& number, const QByteArray& how, const QByteArray& start)
{
    writeReply(number, QStringLiteral("stream"), how + '\n' + start);
}

void CardServiceStandIn::writeReply(const QString& number, const QString& kind, const QByteArray& contents)
{
    // One reply per number: a stored one would hide a streamed one.
    QFile::remove(m_replies.filePath(number + QStringLiteral(".xml")));
    QFile::remove(m_replies.filePath(number + QStringLiteral(".stream")));
    // kind picks the suffix, so the file is "<number>.xml" or "<number>.stream" in the replies
    // folder.
    QFile file(m_replies.filePath(number + QLatin1Char('.') + kind));
    if (file.open(QIODevice::WriteOnly))
        file.write(contents);
}

void CardServiceStandIn::readLog()
{
    // Also what is in the pipe but not yet read by QProcess; reading emits the lines.
    while (m_service.process().waitForReadyRead(0)) {
    }
}

QStringList CardServiceStandIn::requests()
{
    readLog();
    return m_requests;
}

bool CardServiceStandIn::waitForRequests(int count, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    readLog();
    while (m_requests.size() < count) {
        // False once the deadline has passed, or when no more output arrives in the remaining
        // time, for example because the service ended.
        if (deadline.hasExpired() || !m_service.process().waitForReadyRead(int(deadline.remainingTime())))
            return false;
        readLog();
    }
    return true;
}

void CardServiceStandIn::clearRequests()
{
    // Draining first keeps lines already in the pipe from showing up after the clear as if they
    // were new requests.
    readLog();
    m_requests.clear();
}
