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
    // longer holds, either as written or as selection reads it (a header
    // spread over lines or blanks). Only ever called with a text that
    // actually arrived.
    void removeStaleCounters(const QString &receivedText) const;

    // A message whose markup is out of bounds (MessageMarkup) counts as if
    // nothing qualified, and its show counter stays as it was.
    SelectedMessage select(const QString &receivedText, const MessageSettings &settings) const;

    // The message file's text split into its blocks, line ends and TABs removed.
    static QStringList blocks(const QString &text);

    // The message with its placeholders filled in, in one pass over it: a
    // value goes in as it is, so placeholder text in a value stays text.
    // The user fields only for a type that begins "info_". Pure: no window,
    // no files.
    static QString fillPlaceholders(const QString &message, const QString &type, const MessageSettings &settings);

private:
    // A message picked from the blocks, with the show counter it raises.
    struct Notice
    {
        QString text;
        QString counterPath; // empty: nothing is counted
        int count = 0;
    };

    QString updateNotice(const QStringList &blocks, const QString &installedVersion) const;
    Notice datedNotice(const QStringList &blocks, const QString &type) const;
    static bool selectionReadsHeader(const QStringList &simplifiedBlocks, const QString &counterName);
    static QString counterName(const QString &type, const QString &firstDay);
    QString counterPath(const QString &type, const QString &firstDay) const;
    static int readCount(const QString &counterPath);
    static void writeCount(const QString &counterPath, int count);

    QString m_messagesDir;
    QDate m_today;
};
