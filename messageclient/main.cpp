#include "bulletinconfig.h"
#include "commandline.h"
#include "messagescreen.h"
#include "watchdog.h"

#include <oftp.h>

#include <QApplication>

#include <chrono>

int main(int argc, char *argv[])
{
    // First of all: making the application object connects to the display,
    // and one that never answers would hold the run there.
    const std::chrono::milliseconds runLimit(BULLETIN_WATCHDOG_MS);
    Watchdog watchdog(runLimit);

    QApplication app(argc, argv); // takes the toolkit's own options out of argv
    const BulletinSettings settings{QStringLiteral(BULLETIN_WEB_HOST), BULLETIN_FTP_PORT,
                                    QStringLiteral(BULLETIN_FTP_USER), QStringLiteral(BULLETIN_FTP_PASSWORD),
                                    runLimit};

    MessageScreen screen(settings);
    screen.watchdog = &watchdog;
    const QString server = CommandLine::apply(screen, argc, argv);

    OFtp ftp;
    ftp.setHost(server);
    ftp.connectToHost(server, settings.ftpPort);
    ftp.login(settings.ftpUser, settings.ftpPassword);
    screen.ftp = &ftp;

    QObject::connect(&ftp, SIGNAL(connected()), &screen, SLOT(connectedToServer()));
    QObject::connect(&ftp, SIGNAL(stateChanged(int)), &ftp, SLOT(ftp_stateChanged(int)));
    QObject::connect(&ftp, SIGNAL(errorOccured()), &screen, SLOT(finish()));

    screen.hide();
    return app.exec();
}
