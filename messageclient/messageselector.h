#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

// What the message window knows when it picks a message.
struct MessageSettings
{
    QString type;
    QString server;
    QString path;
    QString version;
    QString noUpdateMessage;
    QStringList userData;
};

// The message picked out of a message file, with its placeholders filled in.
struct SelectedMessage
{
    QString text;
    QString type;           // "standard" after a fallback, otherwise as asked
    bool nothingToShow = false;
};

// Picks at most one message out of the message file and keeps the show
// counters of dated notices in the messages folder. Needs no window and no
// network: the folder and today's date are handed in.
class MessageSelector
{
public:
    MessageSelector(const QString &messagesDir, const QDate &today);

    // Deletes every show counter whose notice header the received text no
    // longer holds. Only ever called with a text that actually arrived.
    void removeStaleCounters(const QString &receivedText) const;

    SelectedMessage select(const QString &receivedText, const MessageSettings &settings) const;

    // The message file's text split into its blocks, line ends and TABs removed.
    static QStringList blocks(const QString &text);

    // The message with its placeholders filled in, in one pass over it: a
    // value goes in as it is, so placeholder text in a value stays text.
    // The user fields only for a type that begins "info_". Pure: no window,
    // no files.
    static QString fillPlaceholders(const QString &message, const QString &type, const MessageSettings &settings);

private:
    QString updateNotice(const QStringList &blocks, const QString &installedVersion) const;
    QString datedNotice(const QStringList &blocks, const QString &type) const;
    QString counterPath(const QString &type, const QString &firstDay) const;
    static int readCount(const QString &counterPath);
    static void writeCount(const QString &counterPath, int count);

    QString m_messagesDir;
    QDate m_today;
};
