#pragma once

#include "ftpclient.h"

#include <QString>

class OProgressBars;
class QTextEdit;

// An FTP connection that writes its states as coloured lines to an optional
// log view and reports a failed run of commands once.
class OFtp : public FtpClient
{
    Q_OBJECT

public:
    OFtp();
    ~OFtp() override;

    void setHost(QString host);
    // Wires stateChanged() to the state handling on every call, also with a null log.
    void setLogEdit(QTextEdit *edit);
    void setProgressBar(OProgressBars *bars);

public slots:
    void errorOccured(bool error);

private slots:
    // Connected by users through its signature string, so the name stays.
    void ftp_stateChanged(int state);

signals:
    void connected();
    void unconnected();
    void notLogged();
    void connected(QTextEdit *log, OFtp *connection, OProgressBars *bars);
    void unconnected(QTextEdit *log);
    void notLogged(QTextEdit *log);
    void errorOccured();
    void errorOccured(QString message);

private:
    void writeStateLine(const QString &text);

    QTextEdit *logEdit = nullptr;
    OProgressBars *progressBars = nullptr;
    QString host;
    bool connectedSeen = false;
    bool loggedInSeen = false;
};
