#pragma once

#include <QtGlobal>

class QNetworkReply;

// Makes the reply abort itself once more than maxBytes of its body have
// arrived; it then finishes with QNetworkReply::OperationCanceledError, as a
// failed transfer. It never holds much more than maxBytes, also when the body
// has no end. Call it before control returns to the event loop.
void limitReplySize(QNetworkReply* reply, qint64 maxBytes);
