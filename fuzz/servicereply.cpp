// The card service's reply body through the status cascade, the result record
// and the cut rules.
#include "fuzzcheck.h"

#include <replyevaluation.h>
#include <replyrules.h>

namespace {

const QString blockedStatus = QStringLiteral("14");

bool isSubstring(const QString &part, const QString &text)
{
    return part.isEmpty() || text.contains(part);
}

// The zero rule only takes zeros off the ends.
void checkStripZeros(const QString &value)
{
    const QString stripped = ReplyRules::stripZeros(value);
    FUZZ_CHECK(!stripped.startsWith(QLatin1Char('0')) && !stripped.endsWith(QLatin1Char('0')));
    int front = 0;
    while (front < value.size() && value.at(front) == QLatin1Char('0'))
        ++front;
    if (front == value.size()) {
        FUZZ_CHECK(stripped.isEmpty());
        return;
    }
    FUZZ_CHECK(value.mid(front, stripped.size()) == stripped);
    for (int i = front + stripped.size(); i < value.size(); ++i)
        FUZZ_CHECK(value.at(i) == QLatin1Char('0'));
}

// The cuts with markers out of the input itself: pieces of the text, however
// the markers stand.
void checkCuts(const QString &text)
{
    const QString start = text.left(3);
    const QString end = text.mid(3, 2);
    const QString piece = ReplyRules::piece(text, start, end);
    FUZZ_CHECK(isSubstring(piece, text));
    // From the start marker on; an end marker inside it leaves a part of it.
    if (text.contains(start))
        FUZZ_CHECK(piece.startsWith(start) || start.startsWith(piece));
    FUZZ_CHECK(isSubstring(ReplyRules::markerCut(text, start, end), text));
    const QString attribute = ReplyRules::attributeCut(text, end);
    FUZZ_CHECK(isSubstring(attribute, text) && !attribute.contains(QLatin1Char('"')));
    checkStripZeros(text);
}

void checkRecord(const QString &reply)
{
    const QVector<RecordEntry> record = resultRecord(reply);
    FUZZ_CHECK(record.size() == 12);
    const QString ofacId = record.at(0).value;
    FUZZ_CHECK(isSubstring(ofacId, reply));
    FUZZ_CHECK(!ofacId.startsWith(QLatin1Char('0')) && !ofacId.endsWith(QLatin1Char('0')));
    FUZZ_CHECK(!record.at(1).value.contains(QLatin1Char('"')));
    for (int entry = 5; entry <= 9; ++entry) // street, zip, city, country, insurance number: as cut
        FUZZ_CHECK(isSubstring(record.at(entry).value, reply));
    FUZZ_CHECK(!record.at(9).value.contains(QLatin1Char('"')));
    const QString sex = record.at(10).value;
    FUZZ_CHECK(sex == QStringLiteral("männlich") || sex == QStringLiteral("weiblich"));
    const QString ahv = record.at(11).value;
    FUZZ_CHECK(ahv.isEmpty() || (ahv.startsWith(QLatin1String("756")) && ahv.contains(QLatin1Char('.'))
                                 && (ahv.size() == 13 || ahv.size() == 16)));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray body = fuzzBytes(data, size);
    const QString reply = replyText(body);
    // UTF-8 up to the first NUL byte.
    FUZZ_CHECK(reply == QString::fromUtf8(body.left(body.indexOf('\0') < 0 ? body.size() : body.indexOf('\0'))));

    const ReplyOutcome outcome = evaluateReply(body, blockedStatus);
    const bool errorStatus = reply.contains(QLatin1String("statut=\"60\"")) || reply.contains(QLatin1String("statut=\"67\""))
        || reply.contains(QLatin1String("statut=\"14\""))
        || (reply.toLower().contains(QLatin1String("error")) && reply.toLower().contains(QLatin1String("not found")));
    if (errorStatus) {
        // An error box of 8 s, nothing on standard output, no quit.
        FUZZ_CHECK(!outcome.boxMessage.isEmpty() && outcome.boxLifetime == 8000);
        FUZZ_CHECK(outcome.debugLines.isEmpty() && !outcome.quit);
    } else if (reply.contains(QLatin1String("statut=\"0\""))) {
        FUZZ_CHECK(outcome.boxMessage.isEmpty() && outcome.quit && outcome.debugLines.size() == 12);
    } else {
        FUZZ_CHECK(outcome.boxMessage.isEmpty() && !outcome.quit && outcome.debugLines.isEmpty());
    }
    checkRecord(reply);
    checkCuts(reply);
    return 0;
}
