#pragma once

#include <QString>

// The cuts and rules that take the values of the result record out of the
// service's XML reply. The reply is searched, not parsed: a missing element
// yields whatever the cut gives, and callers rely on exactly that.
namespace ReplyRules {

// From the first start up to the first end marker, the start marker included.
QString piece(const QString& text, const QString& start, const QString& end);
// The text between the markers; both are searched from the start of the text.
QString markerCut(const QString& text, const QString& start, const QString& end);
// The value of an attribute; the marker ends with the opening double quote.
QString attributeCut(const QString& text, const QString& marker);

QString stripZeros(const QString& value);
QString agencyName(const QString& agencyText);
QString nameCase(const QString& name);
QString dottedDate(const QString& date);
QString dottedAhv(const QString& ahv);
QString sexText(const QString& code);

} // namespace ReplyRules
