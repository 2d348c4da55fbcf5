#pragma once

#include "boundedbody.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

class QNetworkReply;
class QNetworkRequest;

// Watches a reply from the moment it is sent and takes its body, as it
// arrives, into a buffer of its own. It aborts the reply once more than
// maxBytes of body have arrived (counted after decompression, whatever the
// chunk sizes), when nothing arrives for idleMs, or when it is not finished
// totalMs after it was sent. An aborted reply drops its connection and
// finishes with QNetworkReply::OperationCanceledError.
class ReplyGuard : public QObject
{
    Q_OBJECT

public:
    struct Limits
    {
        qint64 maxBytes;
        int idleMs;
        int totalMs;
    };

    // Asks for the codings the toolkit would ask for, by name: the toolkit
    // then hands the body over as it came, and the guard inflates it.
    static void prepare(QNetworkRequest& request);

    // Becomes a child of the reply of a prepared request. Make it before control returns to the
    // event loop.
    ReplyGuard(QNetworkReply* reply, const Limits& limits);

    // What the reply has received so far, all of it once it has finished,
    // decoded and within the limit when the reply has a guard.
    static QByteArray takeBody(QNetworkReply* reply);

private:
    void takeArrived();
    void stop();

    QNetworkReply* m_reply;
    BoundedBody m_body;
    QTimer m_idle;
    QTimer m_total;
};
