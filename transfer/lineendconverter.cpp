/*
 * Copies the portion byte by byte and puts CR before each LF whose preceding byte is not CR,
 * counting every CR it adds.
 */
#include "lineendconverter.h"

ConvertedPortion convertLineEnds(const QByteArray &portion, bool afterCr)
{
    ConvertedPortion result;
    result.data.reserve(portion.size() * 2);
    // With afterCr true, an LF at the very start of the portion stays bare.
    char previous = afterCr ? '\r' : '\0';
    for (const char byte : portion) {
        if (byte == '\n' && previous != '\r') {
            result.data.append('\r');
            ++result.insertedReturns;
        }
        result.data.append(byte);
        previous = byte;
    }
    return result;
}
