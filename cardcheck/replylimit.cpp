#include "replylimit.h"

#include <QNetworkReply>

void limitReplySize(QNetworkReply* reply, qint64 maxBytes)
{
    // The toolkit stops reading from the connection while the reply's buffer
    // is full. One byte of room above the limit tells a body over the limit
    // from one that ends at it.
    reply->setReadBufferSize(maxBytes + 1);
    QObject::connect(reply, &QIODevice::readyRead, reply, [reply, maxBytes] {
        if (reply->bytesAvailable() > maxBytes)
            reply->abort();
    });
}
