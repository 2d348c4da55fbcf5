/*
 * Runs cardcheck's writeMessage against two temporary files and reads back what each one got.
 * Tests can then compare the exact bytes for standard output and standard error. standardOutputOf
 * feeds each DebugLine's text in as a debug message.
 */
#pragma once

#include "debugline.h"
#include "messageoutput.h"

#include <QByteArray>
#include <QStringList>
#include <QVector>
#include <cstdio>

// The bytes that cardcheck's message handler writes for messages of one type.
struct HandlerOutput
{
    QByteArray standardOutput;
    QByteArray standardError;
};

inline QByteArray readBack(std::FILE* file)
{
    QByteArray bytes;
    // Writing left the position at the end; without rewinding, fread reads nothing.
    std::rewind(file);
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        bytes.append(buffer, int(n));
    // Closing a tmpfile also removes it, so a file can be read back only once.
    std::fclose(file);
    return bytes;
}

inline HandlerOutput handlerOutput(QtMsgType type, const QStringList& messages)
{
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    for (const QString& message : messages)
        writeMessage(out, err, type, message);
    return {readBack(out), readBack(err)};
}

inline QByteArray standardOutputOf(const QVector<DebugLine>& lines)
{
    QStringList texts;
    for (const DebugLine& line : lines)
        texts << line.text();
    return handlerOutput(QtDebugMsg, texts).standardOutput;
}
