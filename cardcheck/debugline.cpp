#include "debugline.h"

#include <QByteArray>
#include <QDebug>
#include <QUrl>
#include <QtGlobal>

DebugLine& DebugLine::operator<<(const char* literal)
{
    m_text += QString::fromUtf8(literal);
    m_text += QLatin1Char(' ');
    return *this;
}

DebugLine& DebugLine::operator<<(const QString& string)
{
    m_text += QLatin1Char('"');
    m_text += string;
    m_text += QLatin1String("\" ");
    return *this;
}

DebugLine& DebugLine::operator<<(const QByteArray& bytes)
{
    // Every byte, a NUL included: QString::fromUtf8(QByteArray) would stop there.
    return *this << QString::fromUtf8(bytes.constData(), bytes.size());
}

DebugLine& DebugLine::operator<<(int number)
{
    m_text += QString::number(number);
    m_text += QLatin1Char(' ');
    return *this;
}

DebugLine& DebugLine::operator<<(const QUrl& url)
{
    // The toolkit's own debug form of a URL, e.g. QUrl("http://host/path").
    QString form;
    QDebug(&form).nospace() << url;
    m_text += form;
    m_text += QLatin1Char(' ');
    return *this;
}

void writeDebugLine(const DebugLine& line)
{
    // qt_message_output passes the text to the handler as it is; qDebug()
    // would run it through QDebug's quoting first. The message system drops
    // debug messages of the default category when logging rules switch them
    // off (QT_LOGGING_RULES, a qtlogging.ini) before the handler sees them;
    // a message of a category of its own reaches the handler whatever the
    // rules say, and the calling program must always get its lines.
    const QMessageLogContext ownCategory(nullptr, 0, nullptr, "cardcheck.output");
    qt_message_output(QtDebugMsg, ownCategory, line.text());
}
