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
    // Inside a multi-line reply: the next line does not begin a reply.
    bool isInsideReply() const { return !m_multiLineCode.isEmpty(); }
    const FtpReply &reply() const { return m_reply; }

private:
    FtpReply m_reply;
    QByteArray m_multiLineCode; // "123" while inside a multi-line reply
    QString m_text;
};

// The port of a passive data connection: from "227 Entering Passive Mode
// (h1,h2,h3,h4,p1,p2)" (parentheses and final full stop optional) or from
// "229 Entering Extended Passive Mode (|||port|)" (RFC 2428); 0 when the reply
// names none. The address in a 227 reply is not read: see FtpClient.
quint16 passiveDataPort(const FtpReply &reply);

// The size a 150 reply announces as "(1234 bytes)"; 0 when it names none.
qint64 announcedSize(const FtpReply &reply);
