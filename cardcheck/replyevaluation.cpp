/*
 * Turns a reply body into a ReplyOutcome. replyText reads the bytes as UTF-8 up to the first NUL.
 * evaluateReply tests status markers in a fixed order, and only a reply whose earlier checks all
 * miss and that holds statut="0" becomes the record from resultRecord, with quit set. Status
 * errors get an 8 s box. Failed transfers and undecided replies go through networkErrorOutcome,
 * which gives a 30 s box and one debug line. A reply that matches no check yields a default
 * outcome, which isUndecided reports as true.
 */
#include "replyevaluation.h"

#include "replyrules.h"

#include <QByteArray>

using namespace ReplyRules;

namespace {

// Box lifetimes in milliseconds: 8 s for status messages, 30 s for network errors.
const int statusBoxLifetime = 8000;
const int networkErrorBoxLifetime = 30000;

QString statusMarker(const QString& status)
{
    // Both quotes take part in the match: statut="0" is not found in statut="00" or in
    // statut="60".
    return QStringLiteral("statut=\"") + status + QLatin1Char('"');
}

ReplyOutcome errorBox(const QString& message, int lifetime)
{
    // Only the box fields are set; debugLines stays empty and quit stays false.
    ReplyOutcome outcome;
    outcome.boxMessage = message;
    outcome.boxLifetime = lifetime;
    return outcome;
}

} // namespace

QString replyText(const QByteArray& body)
{
    // The length is bounded by the size, so it stops at the first NUL or at the end: "ab\0cd"
    // gives "ab".
    return QString::fromUtf8(body.constData(), int(qstrnlen(body.constData(), uint(body.size()))));
}

QVector<RecordEntry> resultRecord(const QString& reply)
{
    // The client piece starts at "<client" and keeps the tag's attributes, so attributeCut can
    // read assure-id, sex and cardholderIdentifier from it.
    const QString client = piece(reply, QStringLiteral("<client"), QStringLiteral("</client>"));
    const QString agency = piece(reply, QStringLiteral("<agency"), QStringLiteral("</agency>"));
    // Elements are cut from the client piece only, not from the whole reply.
    const auto element = [&client](const char* name) {
        const QString tag = QLatin1String(name);
        return markerCut(client, QLatin1Char('<') + tag + QLatin1Char('>'),
                         QStringLiteral("</") + tag + QLatin1Char('>'));
    };
    const auto attribute = [&client](const char* name) {
        return attributeCut(client, QLatin1String(name) + QLatin1String("=\""));
    };

    // The entries' order is the order of the debug lines: twelve entries, each label ending in its
    // TAB.
    return {
        {"Ofac ID\t", stripZeros(markerCut(reply, QStringLiteral("<ofac-id>"), QStringLiteral("</ofac-id>")).trimmed())},
        {"Versicherer Name\t", agencyName(agency)},
        {"Client Name\t", nameCase(element("last-name"))},
        {"Client Vorname\t", nameCase(element("first-name"))},
        {"Client Geburtsdatum\t", dottedDate(element("birth-date"))},
        {"Client Strasse\t", element("street")},
        {"Client PLZ\t", element("zip")},
        {"Client Ort\t", element("city")},
        {"Client Staat\t", element("country")},
        {"Client Vers.Nr\t", attribute("assure-id")},
        {"Client Geschlecht\t", sexText(attribute("sex"))},
        {"Client AHV\t", dottedAhv(attribute("cardholderIdentifier").trimmed())},
    };
}

ReplyOutcome evaluateReply(const QByteArray& body, const QString& blockedStatus)
{
    const QString reply = replyText(body);
    const QString lowerReply = reply.toLower();

    // Errors are tested before success, so a reply that carries an error status and also
    // statut="0" still gives its box.
    if (reply.contains(statusMarker(QStringLiteral("60"))))
        return errorBox(QStringLiteral("Versicherter unbekannt."), statusBoxLifetime);
    if (reply.contains(statusMarker(QStringLiteral("67"))))
        return errorBox(QStringLiteral("Anwendungsproblem. Ev. Lesefehler."), statusBoxLifetime);
    if (reply.contains(statusMarker(blockedStatus)))
        return errorBox(QStringLiteral("Karte gesperrt."), statusBoxLifetime);
    // Both words are searched case-insensitively, anywhere in the reply.
    if (lowerReply.contains(QLatin1String("error")) && lowerReply.contains(QLatin1String("not found")))
        return errorBox(QStringLiteral("Server meldet: nicht gefunden. URL falsch?"), statusBoxLifetime);
    // No known marker: the default outcome, which is undecided.
    if (!reply.contains(statusMarker(QStringLiteral("0"))))
        return ReplyOutcome();

    ReplyOutcome outcome;
    // Each entry becomes one debug line: label, value and a line end.
    for (const RecordEntry& entry : resultRecord(reply))
        outcome.debugLines << (DebugLine() << entry.label << entry.value << "\n");
    outcome.quit = true;
    return outcome;
}

ReplyOutcome networkErrorOutcome(const QString& errorText)
{
    // Escaped, so that neither rich text nor the box's own tags in it take effect.
    ReplyOutcome outcome = errorBox(errorText.toHtmlEscaped()
                                        + QStringLiteral("<br><br>Ist der HIN Client gestartet ?"
                                                         "<br>Sind Sie angemeldet bei HIN ?"),
                                    networkErrorBoxLifetime);
    // The box gets the escaped text; the line gets the raw text.
    outcome.debugLines << (DebugLine() << errorText);
    return outcome;
}

ReplyOutcome undecidedReplyOutcome(int httpStatus)
{
    // For example, status 0 gives "Unrecognised reply (HTTP status 0)" in both the box and the
    // line.
    return networkErrorOutcome(QStringLiteral("Unrecognised reply (HTTP status %1)").arg(httpStatus));
}
