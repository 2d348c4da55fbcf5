#pragma once

#include "debugline.h"

#include <QString>
#include <QVector>

class QByteArray;

// What cardcheck does with a finished reply: the debug lines it writes, the
// error box it shows, and whether it quits. Nothing at all means the reply
// carried no status that cardcheck knows.
struct ReplyOutcome
{
    QVector<DebugLine> debugLines;
    QString boxMessage;    // rich text, without the "FEHLER: " head; empty for no box
    int boxLifetime = 0;   // milliseconds
    bool quit = false;

    bool isUndecided() const { return boxMessage.isEmpty() && !quit; }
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
// A failed transfer: the error text, which may hold what a server sent (an
// HTTP reason phrase), goes into the box as plain text; the line gets it as
// it is.
ReplyOutcome networkErrorOutcome(const QString& errorText);
// A reply with no status that cardcheck knows ends as a failed transfer.
ReplyOutcome undecidedReplyOutcome(int httpStatus);
