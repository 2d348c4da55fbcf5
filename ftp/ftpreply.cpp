#include "ftpreply.h"

#include "ftplinebuffer.h"

#include <QRegularExpression>

namespace {

bool startsWithCode(const QByteArray &line)
{
    return line.size() >= 3 && line[0] >= '1' && line[0] <= '5' && line[1] >= '0' && line[1] <= '9'
           && line[2] >= '0' && line[2] <= '9';
}

} // namespace

FtpReplyAssembler::Result FtpReplyAssembler::addLine(const QByteArray &line)
{
    if (!m_multiLineCode.isEmpty()) {
        m_text += QLatin1Char('\n');
        // Only the same code followed by a blank (or nothing) ends a multi-line
        // reply; lines in between may start with anything, digits included.
        const bool last = line.startsWith(m_multiLineCode) && (line.size() == 3 || line[3] == ' ');
        if (!last) {
            // "220-more text" inside a multi-line 220: the prefix is no text.
            const bool prefixed = line.startsWith(m_multiLineCode) && line.size() > 3 && line[3] == '-';
            m_text += QString::fromUtf8(prefixed ? line.mid(4) : line);
            // The whole reply is bounded like a single line: a server that
            // never ends a multi-line reply must not fill our memory.
            return m_text.size() > FtpLineBuffer::MaxLineLength ? Malformed : Incomplete;
        }
        m_text += QString::fromUtf8(line.mid(4));
        m_reply = {m_multiLineCode.toInt(), m_text};
        m_multiLineCode.clear();
        m_text.clear();
        return Complete;
    }

    if (!startsWithCode(line) || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
        return Malformed;
    if (line.size() > 3 && line[3] == '-') {
        m_multiLineCode = line.left(3);
        m_text = QString::fromUtf8(line.mid(4));
        return Incomplete;
    }
    m_reply = {line.left(3).toInt(), QString::fromUtf8(line.mid(4))};
    return Complete;
}

quint16 passiveDataPort(const FtpReply &reply)
{
    static const QRegularExpression passive(
        QStringLiteral("(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3}),(\\d{1,3})"));
    static const QRegularExpression extended(QStringLiteral("\\(([!-~])\\1\\1(\\d{1,5})\\1\\)"));
    int port = 0;
    if (reply.code == 227) {
        const QRegularExpressionMatch match = passive.match(reply.text);
        const int high = match.captured(5).toInt();
        const int low = match.captured(6).toInt();
        if (match.hasMatch() && high <= 255 && low <= 255)
            port = high * 256 + low;
    } else if (reply.code == 229) {
        const QRegularExpressionMatch match = extended.match(reply.text);
        if (match.hasMatch())
            port = match.captured(2).toInt();
    }
    return port <= 65535 ? quint16(port) : 0;
}

qint64 announcedSize(const FtpReply &reply)
{
    static const QRegularExpression pattern(QStringLiteral("\\((\\d{1,18}) bytes\\)"));
    const QRegularExpressionMatch match = pattern.match(reply.text);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}
