#pragma once

#include "fixtureprocess.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryDir>

// The stand-in of the card validation service (card_service.py) on
// 127.0.0.1. It answers the card query for the numbers given a reply, and
// only when the request came through a proxy with exactly the card query's
// path and keys. It logs one line per request: "ok <number>" or
// "rejected <reason>", and "gone <number>" when the client went away before
// a streamed or played reply was complete. The service ends with this object.
class CardServiceStandIn
{
public:
    CardServiceStandIn();
    ~CardServiceStandIn();
    CardServiceStandIn(const CardServiceStandIn&) = delete;
    CardServiceStandIn& operator=(const CardServiceStandIn&) = delete;

    // Waits until the service listens; on false, errorString() says why.
    bool start(quint16 port);
    void stop();

    // The body the service answers for the card number; replaces an earlier one.
    void setReply(const QString& number, const QByteArray& body);
    // A body of length bytes, start and then blanks; streamed, never stored.
    void setLongReply(const QString& number, const QByteArray& start, qint64 length);
    // A body without end: start, then blanks, chunked and with no last chunk.
    // (After 256 MiB the service goes quiet rather than end it.)
    void setEndlessReply(const QString& number, const QByteArray& start);
    // A reply played as card_service.py describes: how is its first line
    // ("length 17825792 chunk 1000", "status 204 No Content", "silent", ...),
    // start the start of the body.
    void setPlayedReply(const QString& number, const QByteArray& how, const QByteArray& start = QByteArray());

    // The log lines of the requests received so far.
    QStringList requests();
    // Waits until the service has logged at least count requests.
    bool waitForRequests(int count, int timeoutMs = 10000);
    void clearRequests();

    QString errorString() const { return m_errorString; }

private:
    void readLog();
    void writeReply(const QString& number, const QString& kind, const QByteArray& contents);

    QTemporaryDir m_replies;
    QStringList m_requests;
    FixtureProcess m_service{QStringLiteral("the card service stand-in")};
    QString m_errorString;
};
