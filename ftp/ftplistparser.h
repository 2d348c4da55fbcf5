#pragma once

#include "urlinfo.h"

#include <QDate>
#include <QString>

// Parses one line of a LIST reply (Unix "ls -l" form or MS-DOS form) into an
// entry. Lines that are no entry ("total 12", blank or garbled lines) give an
// invalid UrlInfo. A date without a year gets the year that puts it nearest to
// today; times are taken as the server gives them, in no time zone (held as
// Qt::UTC: read their date and time fields).
UrlInfo parseListLine(const QString &line, const QDate &today = QDate::currentDate());
