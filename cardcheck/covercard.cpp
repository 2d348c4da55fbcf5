#include "covercard.h"

#include "cardcheckconfig.h"
#include "cardnumber.h"
#include "cardquery.h"
#include "debugline.h"
#include "orvomessage.h"
#include "replyevaluation.h"
#include "replyguard.h"

#include <QApplication>
#include <QDesktopWidget>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>

namespace {

const int numberErrorBoxLifetime = 5000;
// Far above any card reply; a reply over it, or one that does not come in
// time, fails as a transfer would.
const ReplyGuard::Limits replyLimits{16 * 1024 * 1024, CARDCHECK_REPLY_IDLE_MS, CARDCHECK_REPLY_TOTAL_MS};

} // namespace

Covercard::Covercard()
    : waitBox(new Orvo::Message(QApplication::desktop()))
{
    waitBox->showButtons(0);
    waitBox->setText(QStringLiteral("Die Daten werden tranferiert.<br><br>Bitte warten ..."));
    waitBox->hide();
}

void Covercard::setCoverCardData(QString number)
{
    const CardNumberCheck check = checkCardNumber(number);
    if (check.isValid()) {
        sendQuery(check.number);
        return;
    }
    writeDebugLine(DebugLine() << "Nummer ist falsch: " << check.number);
    showErrorBox(check.error, numberErrorBoxLifetime);
}

void Covercard::sendQuery(const QString& number)
{
    networkManager = new QNetworkAccessManager(this);
    networkManager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral(CARDCHECK_PROXY_HOST),
                                           CARDCHECK_PROXY_PORT));
    connect(networkManager, &QNetworkAccessManager::finished, this, &Covercard::replyFinished);
    connect(networkManager, &QNetworkAccessManager::sslErrors, this, &Covercard::sslErrors);
    // The reply stays the manager's child; the slots get it through the signals.
    QNetworkRequest request(cardQueryUrl(QStringLiteral(CARDCHECK_SERVICE_HOST), number));
    ReplyGuard::prepare(request);
    QNetworkReply* reply = networkManager->get(request);
    new ReplyGuard(reply, replyLimits);
    waitBox->show();
}

void Covercard::replyFinished(QNetworkReply* reply)
{
    waitBox->hide();
    if (reply->error() != QNetworkReply::NoError) {
        carryOut(networkErrorOutcome(reply->errorString()));
        return;
    }
    const ReplyOutcome outcome =
        evaluateReply(ReplyGuard::takeBody(reply), QStringLiteral(CARDCHECK_BLOCKED_STATUS));
    if (outcome.isUndecided())
        carryOut(undecidedReplyOutcome(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()));
    else
        carryOut(outcome);
}

void Covercard::sslErrors(QNetworkReply* reply, const QList<QSslError>& /*errors*/)
{
    // The errors are not ignored: the connection is not continued.
    writeDebugLine(DebugLine() << "replyFinished SSL");
    writeDebugLine(DebugLine() << int(reply->error()));
    writeDebugLine(DebugLine() << reply->url());
    writeDebugLine(DebugLine() << ReplyGuard::takeBody(reply) << "<br><br>");
    QCoreApplication::quit();
}

void Covercard::carryOut(const ReplyOutcome& outcome)
{
    for (const DebugLine& line : outcome.debugLines)
        writeDebugLine(line);
    if (!outcome.boxMessage.isEmpty())
        showErrorBox(outcome.boxMessage, outcome.boxLifetime);
    if (outcome.quit)
        QCoreApplication::quit();
}

void Covercard::showErrorBox(const QString& message, int lifetime)
{
    // Never reused or deleted: the box goes with the desktop widget. When it
    // closes as the last window, the application quits.
    auto* box = new Orvo::Message(QApplication::desktop());
    box->showButtons(0);
    box->setText(QStringLiteral("FEHLER: <br><br>") + message);
    box->start(lifetime);
}
