// The control connection: reply lines through the line buffer and the reply
// assembler, and the replies' passive port and announced size.
#include "fuzzlines.h"

#include <ftpreply.h>

namespace {

struct Assembled
{
    QList<int> codes;
    QStringList texts;
    bool malformed = false;
    bool overflowed = false;
};

// Reads the stream as the control channel does: replies until the first
// malformed line or the line buffer's overflow.
Assembled assemble(const QByteArray &data, int pieceSize)
{
    Assembled result;
    FtpReplyAssembler assembler;
    const FuzzLines lines = fuzzReadLines(data, pieceSize, false, [&](const QByteArray &line) {
        switch (assembler.addLine(line)) {
        case FtpReplyAssembler::Incomplete:
            return true;
        case FtpReplyAssembler::Malformed:
            result.malformed = true;
            return false;
        case FtpReplyAssembler::Complete:
            break;
        }
        const FtpReply &reply = assembler.reply();
        // Three digits, the first from 1 to 5.
        FUZZ_CHECK(reply.code >= 100 && reply.code <= 599);
        FUZZ_CHECK(reply.kind() >= FtpReply::Preliminary && reply.kind() <= FtpReply::PermanentFailure);
        passiveDataPort(reply);
        FUZZ_CHECK(announcedSize(reply) >= 0);
        result.codes.append(reply.code);
        result.texts.append(reply.text);
        return true;
    });
    // Nothing follows an overflow or a malformed line.
    FUZZ_CHECK(!(lines.overflowed && result.malformed));
    result.overflowed = lines.overflowed;
    return result;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const FuzzStream stream = fuzzStream(data, size);
    const Assembled pieces = assemble(stream.data, stream.pieceSize);
    const Assembled whole = assemble(stream.data, qMax(1, stream.data.size()));
    FUZZ_CHECK(pieces.codes == whole.codes);
    FUZZ_CHECK(pieces.texts == whole.texts);
    FUZZ_CHECK(pieces.malformed == whole.malformed);
    FUZZ_CHECK(pieces.overflowed == whole.overflowed);
    return 0;
}
