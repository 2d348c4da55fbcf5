#pragma once

#include <QString>

class QByteArray;
class QUrl;

// One line of cardcheck's standard output, built item by item. The program
// that starts cardcheck reads these bytes, so they are fixed: every item is
// followed by one blank, strings and byte arrays stand in double quotes with
// nothing escaped, and the last blank stays. QDebug escapes strings and drops
// the last blank, hence this builder.
class DebugLine
{
public:
    DebugLine& operator<<(const char* literal);
    DebugLine& operator<<(const QString& string);
    DebugLine& operator<<(const QByteArray& bytes);
    DebugLine& operator<<(int number);
    DebugLine& operator<<(const QUrl& url);

    const QString& text() const { return m_text; }

private:
    QString m_text;
};

// Hands the line, unchanged, to the installed message handler as a debug
// message, whatever the logging rules say.
void writeDebugLine(const DebugLine& line);
