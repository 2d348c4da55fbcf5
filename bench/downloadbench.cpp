// Runs one download job and exits when it has ended: the job's side of
// transfer_bench.sh. The script checks the downloaded files itself.

#include "copyftptolocal.h"

#include <QApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    if (arguments.size() < 7) {
        QTextStream(stderr) << "usage: ftp_download_bench HOST PORT USER PASSWORD REMOTE_DIR LOCAL_DIR NAME...\n";
        return 2;
    }
    auto* job = new CopyFtpToLocal(arguments.mid(0, 4), arguments.at(4), arguments.mid(6), arguments.at(5),
                                   nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    job->forceOverwriteAll();
    QObject::connect(job, &CopyFtpToLocal::readyForNextJob, &app, &QCoreApplication::quit);
    job->start();
    return app.exec();
}
