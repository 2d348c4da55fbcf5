#pragma once

#include <QByteArray>

// Client-side line-end conversion of a file that arrives in portions: an LF
// whose preceding byte in the file is not CR becomes CR LF. afterCr tells
// whether the previous portion of the same file ended with CR, so that the
// file comes out the same wherever the portions were cut.
struct ConvertedPortion
{
    QByteArray data;
    int insertedReturns = 0;
};

ConvertedPortion convertLineEnds(const QByteArray &portion, bool afterCr);
