#pragma once

class QString;
class QUrl;

// The card query: plain HTTP GET on the validation service, the cleaned
// 20-digit number as the carte key.
QUrl cardQueryUrl(const QString& serviceHost, const QString& number);
