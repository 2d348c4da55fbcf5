#pragma once

#include <QList>
#include <QObject>
#include <QString>

class QNetworkAccessManager;
class QNetworkReply;
class QSslError;
struct ReplyOutcome;

namespace Orvo {
class Message;
}

// One card lookup: checks the number, asks the validation service through the
// local HTTP proxy, and prints the record or shows an error box. The run ends
// with quit() after a record or a TLS error, and when the last box closes.
class Covercard : public QObject
{
    Q_OBJECT

public:
    Covercard();

    void setCoverCardData(QString number);

public slots:
    void replyFinished(QNetworkReply* reply);
    void sslErrors(QNetworkReply* reply, const QList<QSslError>& errors);

private:
    void sendQuery(const QString& number);
    void carryOut(const ReplyOutcome& outcome);
    static void showErrorBox(const QString& message, int lifetime);

    QNetworkAccessManager* networkManager = nullptr;
    Orvo::Message* waitBox;
};
