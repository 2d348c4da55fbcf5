/*
 * Hands up to seven positional arguments, in order, to the window's setters and echoes positions 2
 * to 7 unquoted; later arguments are ignored, and a position that is not given leaves its setter
 * uncalled.
 */
#include "commandline.h"

#include "messagescreen.h"

#include <QDebug>

namespace CommandLine {

namespace {
// The value goes out as data: percent signs, blanks and TABs unchanged.
void echo(const char *label, const QString &value)
{
    qDebug().noquote().nospace() << label << value;
}
} // namespace

QStringList fields(const QString &value)
{
    // Example: "a\t\tb" gives {a, b}, and a value of TABs only gives an empty list.
    return value.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
}

QString apply(MessageScreen &screen, int argc, const char *const *argv)
{
    QString server;
    // i starts at 1, past the program name; with argc 3 only type and server are set, and below 3
    // the returned server stays empty.
    for (int i = 1; i < argc && i <= 7; ++i) {
        const QString value = QString::fromLatin1(argv[i]);
        switch (i) {
        case 1:
            screen.setType(value.toLower());
            break;
        case 2:
            screen.setServer(value);
            server = value;
            echo("mirn_server: ", value);
            break;
        case 3:
            screen.setPath(value);
            echo("mirn_path: ", value);
            break;
        case 4:
            screen.setVersion(value);
            echo("mirn_version: ", value);
            break;
        case 5:
            screen.setNoUpdateMessage(value);
            echo("mirn_NoUpdateMessage: ", value);
            break;
        case 6:
            screen.setUserData(fields(value));
            echo("mirn_userData: ", value);
            break;
        case 7:
            screen.setUploadData(fields(value));
            echo("mirn_uploadData: ", value);
            break;
        }
    }
    return server;
}

} // namespace CommandLine
