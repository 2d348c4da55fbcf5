#pragma once

#include <QByteArray>

// Splits a byte stream into lines ended by LF (a CR before it is dropped).
// A line may hold at most MaxLineLength bytes, so that a peer cannot make us
// buffer without end: a longer one sets overflowed() and yields no more lines.
class FtpLineBuffer
{
public:
    static constexpr int MaxLineLength = 64 * 1024;

    void append(const QByteArray &data);
    // The next complete line without its line end; false when none is complete.
    bool takeLine(QByteArray *line);
    // What is left after the last line end (a last line without one), held to
    // the same bound.
    QByteArray takeRest();
    bool overflowed() const { return m_overflowed; }

private:
    QByteArray m_buffer;
    int m_start = 0; // consumed bytes at the front of m_buffer
    int m_searched = 0; // m_buffer up to here holds no line end after m_start
    bool m_overflowed = false;
};
