#pragma once

#include "bulletinsettings.h"
#include "messageselector.h"
#include "runturn.h"

#include <QLabel>
#include <QStringList>

#include <memory>

class MessageResources;
class OFtp;
class Watchdog;

// The message window: a small always-on-top tool window that downloads the
// message file once the FTP connection is logged in, picks the message that
// applies and shows it. It also ends the process.
class MessageScreen : public QLabel
{
    Q_OBJECT

public:
    explicit MessageScreen(const BulletinSettings &configured);

    void setType(QString value);
    void setServer(QString value);
    void setPath(QString value);            // installation path, ending with "/"
    void setVersion(QString value);         // installed version
    void setNoUpdateMessage(QString value); // fallback text
    void setUserData(QStringList fields);   // fill the user placeholders
    void setUploadData(QStringList fields); // kept; nothing reads them

    // The downloaded message file: path + "messages/mirn_messages.txt".
    QString messageFile() const;

    // The connection main logged in with; not owned.
    OFtp *ftp = nullptr;
    // Told which file to remove should it end the run; not owned, may be null.
    Watchdog *watchdog = nullptr;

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
    SelectedMessage pick(const QString &messageFile, bool received);
    void present(const SelectedMessage &selected);
    void takeTurn();
    void endTurn();
    QString messagesDir() const;

    const BulletinSettings settings;
    QString type = QStringLiteral("standard");
    QString server;
    QString path;
    QString version;
    QString noUpdateMessage;
    QStringList userData;
    QStringList uploadData;
    int clickCounter = 1; // never reset: each click ends the process sooner
    std::unique_ptr<RunTurn> turn; // held from the download to the message file's removal
    MessageResources *resources;
};
