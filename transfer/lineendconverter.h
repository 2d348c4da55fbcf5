#pragma once

#include <QByteArray>

// Client-side line-end conversion of one received portion: an LF whose
// preceding byte in the same portion is not CR becomes CR LF. Each portion is
// converted on its own, so an LF that opens a portion always gets a CR.
struct ConvertedPortion
{
    QByteArray data;
    int insertedReturns = 0;
};

ConvertedPortion convertLineEnds(const QByteArray &portion);
