// A LIST reply from a server, through the line buffer and the listing parser.
#include "fuzzlines.h"

#include <entryname.h>
#include <ftplistparser.h>

#include <QDate>
#include <QSet>

namespace {

// A fixed day, so that an input gives the same entries on every run.
const QDate today(2026, 12, 17);

void checkEntry(const QByteArray &line)
{
    // As the client hands a listing line to the parser: every byte, NULs included.
    const UrlInfo info = parseListLine(QString::fromUtf8(line.constData(), line.size()), today);
    if (!info.isValid())
        return;
    // A NUL cannot stand in a name: such a line is no entry.
    FUZZ_CHECK(!line.contains('\0'));
    const QString name = info.name();
    FUZZ_CHECK(!name.isEmpty());
    FUZZ_CHECK(!name.contains(QChar(0)));
    // The parser reports a name as the server gave it; the download job
    // takes none that could leave its local folder.
    if (name.contains(QLatin1Char('/')))
        FUZZ_CHECK(!isSafeEntryName(name));
    FUZZ_CHECK(info.size() >= -1); // -1: too large to hold
    FUZZ_CHECK(info.lastModified().isValid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzStream stream = fuzzStream(data, size);
    const auto readOn = [](const QByteArray &) { return true; };
    const FuzzLines pieces = fuzzReadLines(stream.data, stream.pieceSize, true, readOn);
    const FuzzLines whole = fuzzReadLines(stream.data, qMax(1, stream.data.size()), true, readOn);
    FUZZ_CHECK(pieces.lines == whole.lines);
    FUZZ_CHECK(pieces.overflowed == whole.overflowed);
    // A repeated payload repeats its lines: each is parsed once.
    const QSet<QByteArray> lines(pieces.lines.cbegin(), pieces.lines.cend());
    for (const QByteArray &line : lines)
        checkEntry(line);
    return 0;
}
