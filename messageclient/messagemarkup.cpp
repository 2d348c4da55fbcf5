#include "messagemarkup.h"

#include <QVarLengthArray>

#include <initializer_list>

namespace MessageMarkup {

namespace {

// Reads tags as Qt 5's rich-text parser does: every "<" begins one; names,
// attribute keys and values are words, quoted or not; whatever follows the
// attributes up to the next ">" belongs to the tag, and a "/" in it closes
// the element at once.
class TagReader
{
public:
    explicit TagReader(const QString &text)
        : m_text(text)
    {
    }

    bool atEnd() const { return m_pos >= m_text.size(); }

    // Moves past the next "<"; false when there is none.
    bool nextTag()
    {
        m_pos = m_text.indexOf(QLatin1Char('<'), m_pos);
        if (m_pos < 0) {
            m_pos = m_text.size();
            return false;
        }
        ++m_pos;
        return true;
    }

    bool take(QChar c)
    {
        if (atEnd() || m_text.at(m_pos) != c)
            return false;
        ++m_pos;
        return true;
    }

    bool startsWith(QChar c) const { return !atEnd() && m_text.at(m_pos) == c; }

    void skipSpace()
    {
        while (!atEnd() && m_text.at(m_pos).isSpace() && m_text.at(m_pos) != QChar::ParagraphSeparator)
            ++m_pos;
    }

    // A comment runs to "-->", any other declaration to ">".
    void skipDeclaration()
    {
        ++m_pos; // "!"
        if (m_text.midRef(m_pos, 2) == QLatin1String("--")) {
            const int end = m_text.indexOf(QLatin1String("-->"), m_pos + 2);
            m_pos = end < 0 ? m_text.size() : end + 3;
            return;
        }
        skipPast(QLatin1Char('>'));
    }

    QString word()
    {
        const int start = m_pos;
        if (take(QLatin1Char('"'))) {
            skipPast(QLatin1Char('"'));
            return m_text.mid(start + 1, m_pos - start - 2);
        }
        if (take(QLatin1Char('\''))) {
            // A quote after a backslash does not end the word.
            while (!atEnd()) {
                const QChar c = m_text.at(m_pos++);
                if (c == QLatin1Char('\'') && m_text.at(m_pos - 2) != QLatin1Char('\\'))
                    break;
            }
            return m_text.mid(start + 1, m_pos - start - 2);
        }
        while (!atEnd()) {
            const QChar c = m_text.at(m_pos);
            if (c == QLatin1Char('>') || c == QLatin1Char('<') || c == QLatin1Char('=') || c.isSpace()
                || (c == QLatin1Char('/') && m_text.midRef(m_pos + 1, 1) == QLatin1String(">")))
                break;
            ++m_pos;
        }
        return m_text.mid(start, m_pos - start);
    }

    void skipAttributes()
    {
        if (atEnd() || !m_text.at(m_pos).isSpace())
            return; // attributes follow the name after a blank only
        while (!atEnd()) {
            skipSpace();
            if (startsWith(QLatin1Char('>')) || startsWith(QLatin1Char('/')) || word().isEmpty())
                return;
            skipSpace();
            if (take(QLatin1Char('='))) {
                skipSpace();
                word();
            }
        }
    }

    // Runs to the end of the tag; true when a "/" on the way closes it.
    bool finishTag()
    {
        bool closed = false;
        while (!atEnd() && m_text.at(m_pos) != QLatin1Char('>')) {
            if (m_text.at(m_pos) == QLatin1Char('/'))
                closed = true;
            ++m_pos;
        }
        ++m_pos;
        return closed;
    }

    void skipPast(QChar c)
    {
        while (!atEnd() && m_text.at(m_pos++) != c) {
        }
    }

private:
    const QString &m_text;
    int m_pos = 0;
};

// The elements open at a point, innermost last. Never more than a few past
// the bound: the pass stops there.
class OpenElements
{
public:
    int depth() const { return m_names.size(); }
    bool tooDeep() const { return depth() > maxDepth; }
    bool topIs(std::initializer_list<const char *> names) const
    {
        if (m_names.isEmpty())
            return false;
        for (const char *name : names) {
            if (m_names.last() == QLatin1String(name))
                return true;
        }
        return false;
    }
    bool contains(const char *name) const
    {
        for (const QString &open : m_names) {
            if (open == QLatin1String(name))
                return true;
        }
        return false;
    }
    void open(const QString &name) { m_names.append(name); }
    void closeTop() { m_names.removeLast(); }
    // An end tag closes the innermost element of its name and all inside it;
    // without one it is ignored.
    void close(const QString &name)
    {
        for (int i = m_names.size() - 1; i >= 0; --i) {
            if (m_names.at(i) == name) {
                m_names.resize(i);
                return;
            }
        }
    }

private:
    QVarLengthArray<QString, maxDepth + 2> m_names;
};

// Elements that never hold others.
bool isEmptyElement(const QString &name)
{
    return name == QLatin1String("br") || name == QLatin1String("img") || name == QLatin1String("hr")
        || name == QLatin1String("meta");
}

// What the parser does before a new element: a cell or row outside a table
// gets one made around it (which counts), and an element that cannot hold
// its own kind ends an open one of that kind. Only ever closing what the
// parser closes too keeps the count from falling below its depth.
void openImplied(OpenElements &open, const QString &name)
{
    const bool cell = name == QLatin1String("td") || name == QLatin1String("th");
    if (cell && !open.contains("tr")) {
        open.open(QStringLiteral("table"));
        open.open(QStringLiteral("tr"));
    } else if (cell && open.topIs({"td", "th"})) {
        open.closeTop();
    } else if (name == QLatin1String("tr")) {
        if (!open.contains("table"))
            open.open(QStringLiteral("table"));
        if (open.topIs({"td", "th"}))
            open.closeTop();
        if (open.topIs({"tr"}))
            open.closeTop();
    } else if ((name == QLatin1String("li") && open.topIs({"li"}))
               || (name == QLatin1String("p") && open.topIs({"p"}))) {
        open.closeTop();
    }
}

} // namespace

bool withinBounds(const QString &message)
{
    TagReader reader(message);
    OpenElements open;
    int tags = 0;
    while (reader.nextTag()) {
        if (++tags > maxTags)
            return false;
        reader.skipSpace();
        if (reader.startsWith(QLatin1Char('!'))) {
            reader.skipDeclaration();
            continue;
        }
        if (reader.take(QLatin1Char('/'))) {
            const QString name = reader.word().toLower().trimmed();
            reader.skipPast(QLatin1Char('>'));
            if (!name.isEmpty())
                open.close(name);
            continue;
        }
        const QString name = reader.word().toLower();
        reader.skipAttributes();
        const bool closed = reader.finishTag();
        if (name.isEmpty())
            continue; // read as text
        openImplied(open, name);
        if (!closed && !isEmptyElement(name))
            open.open(name);
        if (open.tooDeep())
            return false;
    }
    return true;
}

} // namespace MessageMarkup
