#pragma once

#include "bulletinsettings.h"

#include <QLabel>
#include <QStringList>

class CopyFtpToLocal;
class OFtp;

// The message window: a small always-on-top tool window that downloads the
// message file once the FTP connection is logged in, picks the message that
// applies and shows it. It also ends the process.
class MessageScreen : public QLabel
{
    Q_OBJECT

public:
    explicit MessageScreen(const BulletinSettings &configured);

    void setType(QString type);
    void setServer(QString server);
    void setPath(QString path);
    void setVersion(QString version);
    void setNoUpdateMessage(QString message);
    void setUserData(QStringList fields);
    void setUploadData(QStringList fields);

    // The connection main logged in with; not owned.
    OFtp *ftp = nullptr;

public slots:
    void finish();
    // Takes the whole message file, not the text to show: picks the message,
    // keeps the show counters, then sizes and places the (hidden) window.
    void setText(const QString &messageFile);
    void showMessage();
    void connectedToServer();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void present(const QString &messageFile);
    QString messagesDir() const;

    const BulletinSettings settings;
    CopyFtpToLocal *copier = nullptr;
    QString type = QStringLiteral("standard");
    QString server;
    QString path;
    QString version;
    QString noUpdateMessage;
    QStringList userData;
    QStringList uploadData;
    int clickCounter = 1; // never reset: each click ends the process sooner
};
