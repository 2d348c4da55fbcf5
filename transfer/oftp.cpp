/*
 * Turns FtpClient's state changes into coloured log lines and outward signals, and turns a failed
 * done() into one errorOccured() and a closed connection. The constructor ties done() to the error
 * handling, and setLogEdit() ties stateChanged() to ftp_stateChanged(). ftp_stateChanged() writes
 * each state through writeStateLine() and records whether Connected and LoggedIn were reached, so
 * that Closing can tell a connection that never logged in.
 */
#include "oftp.h"

#include <QTextEdit>

OFtp::OFtp()
{
    connect(this, &FtpClient::done, this, qOverload<bool>(&OFtp::errorOccured));
}

OFtp::~OFtp() = default;

void OFtp::setHost(QString name)
{
    host = std::move(name);
}

void OFtp::setLogEdit(QTextEdit *edit)
{
    logEdit = edit;
    connect(this, &FtpClient::stateChanged, this, &OFtp::ftp_stateChanged);
}

void OFtp::setProgressBar(OProgressBars *bars)
{
    progressBars = bars;
}

void OFtp::errorOccured(bool error)
{
    // done(false) means the command run ended without error, so there is nothing to report.
    if (!error)
        return;
    // A done(true) whose error code is still NoError emits nothing.
    if (FtpClient::error() != NoError)
        emit errorOccured();
    // A rejected login leaves the control connection open; nobody would use it.
    if (state() == Connected)
        close();
}

void OFtp::ftp_stateChanged(int state)
{
    switch (state) {
    case Unconnected:
        writeStateLine(QStringLiteral("</font>: Verbindung ist geschlossen"));
        emit unconnected();
        emit unconnected(logEdit);
        break;
    case HostLookup:
        writeStateLine(QStringLiteral("</font> wird gesucht ..."));
        break;
    case Connecting:
        writeStateLine(QStringLiteral("</font> gefunden, Verbindung wird aufgebaut ..."));
        break;
    case Connected:
        connectedSeen = true;
        writeStateLine(QStringLiteral("</font>: Verbindung aufgebaut, bitte warten für Einloggen ..."));
        break;
    case LoggedIn:
        loggedInSeen = true;
        writeStateLine(QStringLiteral("</font>: erfolgreich eingeloggt"));
        emit connected();
        // Only the variant that hands out the widgets needs a log view, so it goes out only when
        // one is set.
        if (logEdit)
            emit connected(logEdit, this, progressBars);
        break;
    case Closing:
        // Closing after Connected but without LoggedIn is reported as notLogged.
        if (connectedSeen && !loggedInSeen)
            emit notLogged(logEdit);
        writeStateLine(QStringLiteral("</font>: Verbindung wird geschlossen ..."));
        break;
    default:
        break;
    }
}

void OFtp::writeStateLine(const QString &text)
{
    // The log is rich text; the host name is shown as text, never read as markup.
    if (logEdit)
        logEdit->append(QStringLiteral("<font color=#007700>") + host.toHtmlEscaped() + text);
}
