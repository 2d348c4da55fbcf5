// The message file and bulletin's command line through the counter clean-up
// and the message selection, twice over one messages folder (two runs of the
// program), in a sandbox that shows anything written outside that folder.
#include "fuzzcheck.h"

#include <commandline.h>
#include <messageselector.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QTemporaryDir>
#include <QTextStream>

namespace {

// A fixed day, so that an input selects the same on every run.
const QDate today(2026, 12, 17);

// Names a counter could climb out through if a name part held a "/".
const QStringList trapFolders = {QStringLiteral("temp[info_"), QStringLiteral("temp[info]["),
                                 QStringLiteral("temp[quarnelo][")};

// sandbox/install/messages/ plus one file in install/ and one in sandbox/,
// made once per process and emptied between inputs.
class Sandbox
{
public:
    Sandbox()
    {
        FUZZ_CHECK(m_root.isValid());
        m_messages = m_root.path() + QStringLiteral("/install/messages/");
        writeFile(m_root.path() + QStringLiteral("/outside.txt"), "outside");
        FUZZ_CHECK(QDir().mkpath(m_messages));
        writeFile(m_root.path() + QStringLiteral("/install/settings.ini"), "settings");
    }

    QString messages() const { return m_messages; }

    void reset()
    {
        FUZZ_CHECK(QDir(m_messages).removeRecursively());
        FUZZ_CHECK(QDir().mkpath(m_messages));
        for (const QString &folder : trapFolders)
            FUZZ_CHECK(QDir().mkdir(m_messages + folder));
    }

    static void writeFile(const QString &path, const QByteArray &content)
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly));
        FUZZ_CHECK(file.write(content) == content.size());
    }

    // The files of the messages folder with their contents.
    QMap<QString, QByteArray> files() const
    {
        QMap<QString, QByteArray> result;
        for (const QString &name : QDir(m_messages).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            QFile file(m_messages + name);
            FUZZ_CHECK(file.open(QIODevice::ReadOnly));
            result.insert(name, file.readAll());
        }
        return result;
    }

    // Nothing but the messages folder's own files has appeared anywhere.
    void checkNothingOutside() const
    {
        const QString root = m_root.path() + QLatin1Char('/');
        QStringList expected = {QStringLiteral("outside.txt"), QStringLiteral("install"),
                                QStringLiteral("install/settings.ini"), QStringLiteral("install/messages")};
        for (const QString &folder : trapFolders)
            expected << QStringLiteral("install/messages/") + folder;
        QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = path.mid(root.size());
            if (expected.contains(relative))
                continue;
            // A file directly in messages/.
            FUZZ_CHECK(path.startsWith(m_messages));
            FUZZ_CHECK(!path.mid(m_messages.size()).contains(QLatin1Char('/')));
            FUZZ_CHECK(it.fileInfo().isFile());
        }
    }

private:
    QTemporaryDir m_root;
    QString m_messages;
};

// The input: NUL-separated fields, then the message file. The first six are
// command-line positions 1 to 6 (an argument holds no NUL); then the names
// of files already in the messages folder (TAB-separated) and their content.
struct FuzzInput
{
    QStringList arguments;
    QStringList existingFiles;
    QByteArray existingContent;
    QByteArray messageFile;
};

FuzzInput parse(const QByteArray &data)
{
    FuzzInput input;
    int at = 0;
    QList<QByteArray> fields;
    while (fields.size() < 8) {
        const int end = data.indexOf('\0', at);
        if (end < 0)
            break;
        fields.append(data.mid(at, end - at));
        at = end + 1;
    }
    input.messageFile = fields.size() == 8 ? data.mid(at) : QByteArray();
    while (fields.size() < 8)
        fields.append(QByteArray());
    for (int i = 0; i < 6; ++i)
        input.arguments.append(QString::fromLatin1(fields.at(i))); // read as Latin-1, as bulletin does
    input.existingFiles = QString::fromLatin1(fields.at(6)).split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    input.existingContent = fields.at(7);
    return input;
}

int longestValue(const MessageSettings &settings)
{
    int longest = qMax(settings.path.size(), qMax(settings.version.size(), settings.server.size()));
    for (const QString &field : settings.userData)
        longest = qMax(longest, field.size());
    return longest;
}

bool isCount(const QByteArray &content)
{
    bool ok = false;
    return !content.isEmpty() && content.toInt(&ok) > 0 && ok && content == QByteArray::number(content.toInt());
}

// One run of bulletin on the message file, as its message window runs it.
void runOnce(const Sandbox &sandbox, const QString &text, const MessageSettings &settings)
{
    const QMap<QString, QByteArray> before = sandbox.files();
    const MessageSelector selector(sandbox.messages(), today);
    selector.removeStaleCounters(text);
    const SelectedMessage selected = selector.select(text, settings);

    FUZZ_CHECK(selected.type == settings.type || selected.type == QLatin1String("standard"));
    FUZZ_CHECK(!selected.nothingToShow || selected.text.trimmed().isEmpty());
    // Each placeholder (11 characters at least) gives way to one value, once.
    const qint64 longestSource = qMax(text.size(), settings.noUpdateMessage.size());
    FUZZ_CHECK(selected.text.size() <= longestSource + (longestSource / 11 + 1) * longestValue(settings));

    const QMap<QString, QByteArray> after = sandbox.files();
    int written = 0;
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (before.value(it.key()) == it.value() && before.contains(it.key()))
            continue;
        // The one counter of the notice shown, holding its new count.
        ++written;
        FUZZ_CHECK(it.key().startsWith(QLatin1String("temp[") + settings.type + QLatin1String("][")));
        FUZZ_CHECK(it.key().endsWith(QLatin1Char(']')));
        FUZZ_CHECK(isCount(it.value()));
    }
    FUZZ_CHECK(written <= 1);
    // The clean-up deletes counter files only.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!after.contains(it.key()))
            FUZZ_CHECK(it.key().startsWith(QLatin1String("temp[")));
    }
    sandbox.checkNothingOutside();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static Sandbox sandbox;
    sandbox.reset();
    const FuzzInput input = parse(fuzzBytes(data, size));

    // What the command line hands the message window.
    MessageSettings settings;
    settings.type = input.arguments.at(0).toLower();
    settings.server = input.arguments.at(1);
    settings.path = input.arguments.at(2);
    settings.version = input.arguments.at(3);
    settings.noUpdateMessage = input.arguments.at(4).trimmed();
    settings.userData = CommandLine::fields(input.arguments.at(5));
    for (const QString &field : settings.userData)
        FUZZ_CHECK(!field.isEmpty() && !field.contains(QLatin1Char('\t')));

    for (const QString &name : input.existingFiles) {
        if (name.size() <= 100 && !name.contains(QLatin1Char('/')) && name != QLatin1String(".")
            && name != QLatin1String("..") && !trapFolders.contains(name))
            Sandbox::writeFile(sandbox.messages() + name, input.existingContent);
    }

    // The message file as the window reads it.
    const QString text = QTextStream(input.messageFile).readAll();
    runOnce(sandbox, text, settings);
    runOnce(sandbox, text, settings);
    return 0;
}
