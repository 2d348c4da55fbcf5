#include "ftplinebuffer.h"

void FtpLineBuffer::append(const QByteArray &data)
{
    if (m_overflowed)
        return;
    // Drop consumed bytes before growing, so that the buffer holds at most
    // one partial line plus what arrived since.
    if (m_start > 0) {
        m_buffer.remove(0, m_start);
        m_searched = qMax(0, m_searched - m_start);
        m_start = 0;
    }
    m_buffer.append(data);
}

bool FtpLineBuffer::takeLine(QByteArray *line)
{
    if (m_overflowed)
        return false;
    // Only bytes not searched yet: a line that arrives in many small pieces
    // is searched once, not once per piece.
    const int end = m_buffer.indexOf('\n', qMax(m_start, m_searched));
    const int length = (end < 0 ? m_buffer.size() : end) - m_start;
    if (length > MaxLineLength + 1) { // + 1: the CR of a CR LF line end
        m_overflowed = true;
        m_buffer.clear();
        m_start = 0;
        m_searched = 0;
        return false;
    }
    if (end < 0) {
        m_searched = m_buffer.size();
        return false;
    }
    *line = m_buffer.mid(m_start, length);
    if (line->endsWith('\r'))
        line->chop(1);
    if (line->size() > MaxLineLength) {
        m_overflowed = true;
        return false;
    }
    m_start = end + 1;
    return true;
}

QByteArray FtpLineBuffer::takeRest()
{
    QByteArray rest = m_overflowed ? QByteArray() : m_buffer.mid(m_start);
    m_buffer.clear();
    m_start = 0;
    m_searched = 0;
    if (rest.endsWith('\r'))
        rest.chop(1);
    if (rest.size() > MaxLineLength) {
        m_overflowed = true;
        return QByteArray();
    }
    return rest;
}
