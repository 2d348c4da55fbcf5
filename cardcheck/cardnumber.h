#pragma once

#include <QString>

// A card number as the reader or the calling program passed it, cleaned and
// checked: white space trimmed, cut at the first "80756", at most 20
// characters kept. Only ASCII digits count, so a number is valid when it is
// exactly "80756" followed by 15 ASCII digits.
struct CardNumberCheck
{
    QString number;  // the cleaned number, also when it failed a check
    QString error;   // the German text for the error box; empty when valid

    bool isValid() const { return error.isEmpty(); }
};

CardNumberCheck checkCardNumber(const QString& argument);
