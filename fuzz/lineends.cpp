// A file received in ASCII mode, portion by portion, through the line-end
// conversion.
#include "fuzzlines.h"

#include <lineendconverter.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzStream stream = fuzzStream(data, size);
    const QByteArray &file = stream.data;
    const ConvertedPortion whole = convertLineEnds(file, false);

    // Cut anywhere, the portions give the same file.
    QByteArray pieces;
    int inserted = 0;
    bool afterCr = false;
    for (int at = 0; at < file.size(); at += stream.pieceSize) {
        const QByteArray portion = file.mid(at, stream.pieceSize);
        const ConvertedPortion converted = convertLineEnds(portion, afterCr);
        afterCr = portion.endsWith('\r');
        pieces += converted.data;
        inserted += converted.insertedReturns;
    }
    FUZZ_CHECK(pieces == whole.data);
    FUZZ_CHECK(inserted == whole.insertedReturns);

    // Only a CR before an LF that had none is added; every LF has one after.
    int i = 0;
    int added = 0;
    for (int j = 0; j < whole.data.size(); ++j) {
        const char byte = whole.data[j];
        if (i < file.size() && byte == file[i]) {
            ++i;
            continue;
        }
        FUZZ_CHECK(byte == '\r' && i < file.size() && file[i] == '\n' && (i == 0 || file[i - 1] != '\r'));
        ++added;
    }
    FUZZ_CHECK(i == file.size());
    FUZZ_CHECK(added == whole.insertedReturns);
    for (int j = 0; j < whole.data.size(); ++j) {
        if (whole.data[j] == '\n')
            FUZZ_CHECK(j > 0 && whole.data[j - 1] == '\r');
    }
    return 0;
}
