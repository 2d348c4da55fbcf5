#pragma once

#include <QByteArray>
#include <QString>

// One complete server reply: a three-digit code and its text (the lines of a
// multi-line reply joined by LF).
struct FtpReply
{
    // The first digit says how the command fares (RFC 959, 4.2).
    enum Kind { Preliminary = 1, Completion = 2, Intermediate = 3, TransientFailure = 4, PermanentFailure = 5 };

    int code = 0;
    QString text;

    Kind kind() const { return Kind(code / 100); }
    bool isFailure() const { return kind() == TransientFailure || kind() == PermanentFailure; }
};

// Assembles reply lines into replies. A reply is one line "123 text" or a
// multi-line reply from "123-text" up to the line that starts with "123 ".
class FtpReplyAssembler
{
public:
    enum Result { Incomplete, Complete, Malformed };

    // Adds one line (without its line end). On Complete, reply() holds the reply.
    Result addLine(const QByteArray &line);
    const FtpReply &reply() const { return m_reply; }

private:
    FtpReply m_reply;
    QByteArray m_multiLineCode; // "123" while inside a multi-line reply
    QString m_text;
};
