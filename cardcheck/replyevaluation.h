#pragma once

#include "debugline.h"

#include <QString>
#include <QVector>

class QByteArray;

// What cardcheck does with a finished reply: the debug lines it writes, the
// error box it shows, and whether it quits. Nothing at all means the reply
// carried no status that cardcheck knows, and the program stays idle.
struct ReplyOutcome
{
    QVector<DebugLine> debugLines;
    QString boxMessage;    // without the "FEHLER: " head; empty for no box
    int boxLifetime = 0;   // milliseconds
    bool quit = false;
};

struct RecordEntry
{
    const char* label;     // the label with its TAB
    QString value;
};

// The body as text: UTF-8, up to the first NUL byte.
QString replyText(const QByteArray& body);

QVector<RecordEntry> resultRecord(const QString& replyText);

ReplyOutcome evaluateReply(const QByteArray& body, const QString& blockedStatus);
ReplyOutcome networkErrorOutcome(const QString& errorText);
