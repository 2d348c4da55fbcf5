#include "messagescreen.h"

#include "messageplacement.h"
#include "messageresources.h"
#include "messagesfolder.h"
#include "regularfile.h"
#include "watchdog.h"

#include <copyftptolocal.h>
#include <oftp.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QCloseEvent>
#include <QDate>
#include <QFile>
#include <QLoggingCategory>
#include <QPainter>
#include <QScreen>
#include <QTextStream>
#include <QTimer>

#include <cstdlib>
#include <utility>

Q_LOGGING_CATEGORY(lcMessageWindow, "bulletin.window", QtInfoMsg)

namespace {
const QString messageFileName = QStringLiteral("mirn_messages.txt");
const QColor paleYellow(255, 255, 215);
constexpr int clickDelayBase = 60000;
// A message file holds a few notices. One larger than this is not read at
// all: read whole it would be laid out for minutes, or not fit in memory.
constexpr qint64 maxMessageFileSize = 8 * 1024 * 1024;
} // namespace

MessageScreen::MessageScreen(const BulletinSettings &configured)
    : QLabel(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
    , settings(configured)
    , server(configured.webHost)
    , resources(new MessageResources(this))
{
    setWindowTitle(QStringLiteral(" MIRN Nachrichten"));
    setFrameStyle(QFrame::Box | QFrame::Raised);
    setFont(QFont(QStringLiteral("Helvetica"), 10, QFont::Normal, false));
    // The height is measured for text wrapped at the window's width.
    setWordWrap(true);
    move(-1000, -1000);
}

void MessageScreen::setType(QString value) { type = std::move(value); }
void MessageScreen::setServer(QString value) { server = std::move(value); }
void MessageScreen::setPath(QString value) { path = std::move(value); }
void MessageScreen::setVersion(QString value) { version = std::move(value); }
void MessageScreen::setNoUpdateMessage(QString value) { noUpdateMessage = value.trimmed(); }
void MessageScreen::setUserData(QStringList fields) { userData = std::move(fields); }
void MessageScreen::setUploadData(QStringList fields) { uploadData = std::move(fields); }

void MessageScreen::finish()
{
    endTurn();
    if (ftp)
        ftp->close();
    QCoreApplication::quit();
    std::exit(0);
}

void MessageScreen::setText(const QString &messageFile)
{
    present(pick(messageFile, true));
}

void MessageScreen::showMessage()
{
    // Read as what it is: a link, a FIFO or a device in its place, or a file
    // over the limit, counts as unreadable and is deleted all the same.
    const std::optional<QByteArray> received =
        readRegularFile(messageFile(), maxMessageFileSize, FollowLinks::No);
    QString text;
    if (received)
        text = QTextStream(*received).readAll();
    if (!received || text.trimmed().isEmpty())
        QCoreApplication::quit();

    const SelectedMessage selected = pick(text, received.has_value());
    QFile::remove(messageFile()); // a link goes as the link
    endTurn();
    // Laid out and shown after the turn: another run waits only for the
    // download, the reading and the counting.
    present(selected);
    show();
    qCDebug(lcMessageWindow) << "message window shown at" << geometry()
                             << (selected.nothingToShow ? "with nothing to show" : "");
}

void MessageScreen::connectedToServer()
{
    takeTurn();
    MessagesFolder::removeStaleEntries(messagesDir(), messageFileName);
    const QStringList connectionData{server, QString::number(settings.ftpPort), settings.ftpUser,
                                     settings.ftpPassword};
    // The job deletes itself once it has reported the end of the download.
    auto *copier = new CopyFtpToLocal(connectionData, QStringLiteral("/"), {messageFileName}, messagesDir(),
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    copier->forceOverwriteAll();
    // Larger files are never read, and a folder of that name is none.
    copier->setMaxFileSize(maxMessageFileSize);
    copier->setFilesOnly(true);
    copier->decompress = false;
    CopyFtpToLocal::transferMode = QStringLiteral("BINARY");
    connect(copier, &CopyFtpToLocal::downloadFinished, this, &MessageScreen::showMessage);
    if (ftp)
        copier->start(ftp);
}

void MessageScreen::mousePressEvent(QMouseEvent *event)
{
    // Each click ends the process sooner; earlier timers stay armed.
    ++clickCounter;
    QTimer::singleShot(clickDelayBase / clickCounter, this, &MessageScreen::finish);
    clickCounter += 100;
    QWidget::mousePressEvent(event);
}

void MessageScreen::paintEvent(QPaintEvent *event)
{
    {
        // Closed before the label paints: a widget takes one painter at a time.
        QPainter painter(this);
        painter.fillRect(rect(), paleYellow);
    }
    QLabel::paintEvent(event);
}

void MessageScreen::closeEvent(QCloseEvent *event)
{
    // Closing the window ends the program; Qt does not count a tool window
    // as the last window closed.
    QLabel::closeEvent(event);
    QCoreApplication::quit();
}

SelectedMessage MessageScreen::pick(const QString &messageFile, bool received)
{
    const MessageSelector selector(messagesDir(), QDate::currentDate());
    // Without a message file the show counters stay: they are only cleaned
    // up against a file that actually arrived.
    if (received)
        selector.removeStaleCounters(messageFile);
    const MessageSettings current{type, server, path, version, noUpdateMessage, userData};
    const SelectedMessage selected = selector.select(messageFile, current);
    type = selected.type;
    if (selected.nothingToShow)
        QCoreApplication::quit();
    return selected;
}

void MessageScreen::present(const SelectedMessage &selected)
{
    const QFontMetrics metrics(font());
    resources->takeOver(this);
    QLabel::setText(selected.text);
    hide();
    setGeometry(x(), y(), MessagePlacement::windowWidth, MessagePlacement::windowHeight(metrics, selected.text));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    move(MessagePlacement::position(type, screen, size()));
}

void MessageScreen::takeTurn()
{
    turn = std::make_unique<RunTurn>(messagesDir(), settings.runLimit);
    if (turn->take() && watchdog)
        watchdog->removeOnExpiry(messageFile());
}

void MessageScreen::endTurn()
{
    if (watchdog)
        watchdog->removeOnExpiry(QString());
    turn.reset();
}

QString MessageScreen::messageFile() const
{
    return messagesDir() + messageFileName;
}

QString MessageScreen::messagesDir() const
{
    return path + QStringLiteral("messages/");
}
