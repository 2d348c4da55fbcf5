#include "messageresources.h"

#include "regularfile.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPixmap>
#include <QTextDocument>
#include <QUrl>

namespace {

// The picture Qt's own text layout shows for an image it cannot load.
QPixmap missingImage()
{
    return QPixmap(QStringLiteral(":/qt-project.org/styles/commonstyle/images/file-16.png"));
}

// The file the document would read for name: a name without a scheme is a
// local path, as the document reads it.
QString localFile(QUrl name)
{
    if (name.isRelative())
        name.setScheme(QStringLiteral("file"));
    return name.toLocalFile();
}

// The bytes of a data: URL, percent-encoded or in Base64.
QByteArray inlineData(const QUrl &name)
{
    const QByteArray text = name.toString(QUrl::FullyEncoded).toLatin1();
    const int comma = text.indexOf(',');
    if (comma < 0)
        return QByteArray();
    const QByteArray payload = QByteArray::fromPercentEncoding(text.mid(comma + 1));
    return text.left(comma).endsWith(";base64") ? QByteArray::fromBase64(payload) : payload;
}

} // namespace

MessageResources::MessageResources(QObject *parent)
    : QObject(parent)
{
}

void MessageResources::takeOver(QLabel *label)
{
    m_loaded = 0;
    m_pixels = 0;
    // The label makes its document with the first rich text it shows and
    // parses every later one into it. A break loads nothing, so the document
    // is there before the message's markup reaches it.
    label->setText(QStringLiteral("<br>"));
    for (QTextDocument *document : label->findChildren<QTextDocument *>()) {
        if (document->parent() == this)
            continue;
        // The label made a new one: the one taken over before is no longer shown.
        qDeleteAll(findChildren<QTextDocument *>(QString(), Qt::FindDirectChildrenOnly));
        document->setParent(this);
        return;
    }
}

QVariant MessageResources::loadResource(int type, const QUrl &name)
{
    const std::optional<QByteArray> content = fetch(name);
    if (type != QTextDocument::ImageResource)
        return content ? *content : QByteArray(""); // an empty, not a null, text
    // A null image would make the layout load the file by its name itself.
    const QImage image = content ? decode(*content) : QImage();
    return image.isNull() ? missingImage() : QPixmap::fromImage(image);
}

std::optional<QByteArray> MessageResources::fetch(const QUrl &name)
{
    std::optional<QByteArray> content;
    if (name.scheme().compare(QLatin1String("data"), Qt::CaseInsensitive) == 0) {
        const QByteArray decoded = inlineData(name);
        if (decoded.size() <= maxFileSize)
            content = decoded;
    } else {
        content = readRegularFile(localFile(name), maxFileSize, FollowLinks::Yes);
    }
    if (!content || m_loaded + content->size() > maxMessageSize)
        return std::nullopt;
    m_loaded += content->size();
    return content;
}

QImage MessageResources::decode(const QByteArray &content)
{
    QBuffer buffer;
    buffer.setData(content);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The size comes from the file's header, before any pixel is decoded.
    const QSize size = reader.size();
    const qint64 pixels = qint64(size.width()) * size.height();
    if (!size.isValid() || m_pixels + pixels > maxMessagePixels)
        return QImage();
    m_pixels += pixels;
    return reader.read();
}
