#include "ftpreply.h"

#include "ftplinebuffer.h"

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
