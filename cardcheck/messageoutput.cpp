#include "messageoutput.h"

#include <QByteArray>
#include <QString>
#include <cstdlib>

void writeMessage(std::FILE* out, std::FILE* err, QtMsgType type, const QString& msg)
{
    const QByteArray text = msg.toLocal8Bit();
    switch (type) {
    case QtDebugMsg:
        std::fprintf(out, "%s\n", text.constData());
        // Line by line: a run that is ended from outside (the watchdog, a
        // kill) has still handed over every line written before.
        std::fflush(out);
        break;
    case QtWarningMsg:
        std::fprintf(err, "Warning: %s\n", text.constData());
        break;
    case QtCriticalMsg:
        std::fprintf(err, "Critical: %s\n", text.constData());
        break;
    case QtFatalMsg:
        std::fprintf(err, "Fatal: %s\n", text.constData());
        break;
    default:
        break;
    }
}

void myMessageOutput(QtMsgType type, const QMessageLogContext& /*context*/, const QString& msg)
{
    writeMessage(stdout, stderr, type, msg);
    if (type == QtFatalMsg)
        std::abort();
}
