#pragma once

#include <QImage>
#include <QObject>
#include <QVariant>

#include <optional>

class QLabel;
class QUrl;

// What a message in the label may pull in: the label's rich text loads
// every file an <img src>, a background or a style sheet link names, whole,
// and would read a device until memory runs out or wait on a FIFO for ever.
// This object takes that loading over. A local file is loaded only when it
// is a regular file of at most maxFileSize, and while the message's files
// stay within maxMessageSize in all; an image is decoded only while the
// message's images stay within maxMessagePixels. Anything else shows as a
// missing image (an empty style sheet).
class MessageResources : public QObject
{
    Q_OBJECT

public:
    static constexpr qint64 maxFileSize = 2 * 1024 * 1024;
    static constexpr qint64 maxMessageSize = 8 * 1024 * 1024;
    // A few kilobytes of a picture file can stand for gigabytes of pixels.
    static constexpr qint64 maxMessagePixels = 8 * 1024 * 1024;

    explicit MessageResources(QObject *parent = nullptr);

    // Call before each rich text goes to the label: makes the label's text
    // document load through this object and starts the message's budget
    // afresh.
    void takeOver(QLabel *label);

    // Called by the label's document, which asks its parent first and reads
    // the file itself only when the parent gives nothing back; so this always
    // gives something back.
    Q_INVOKABLE QVariant loadResource(int type, const QUrl &name);

private:
    // The content name stands for, when it is within the bounds.
    std::optional<QByteArray> fetch(const QUrl &name);
    // The picture content holds, when its size is within the bounds.
    QImage decode(const QByteArray &content);

    qint64 m_loaded = 0;
    qint64 m_pixels = 0;
};
