// A completed download through the unpack step: marker, stored length and
// zlib stream, as the server's file holds them.
#include "fuzzcheck.h"

#include <fileunpacker.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <sanitizer/allocator_interface.h>
#include <zlib.h>

#include <atomic>

namespace {

const QByteArray marker = QByteArray::fromRawData("\x00\x00\x00\x12_FILE_COMPRESSED_\x00", 22);

// Heap bytes taken while an unpack runs, above where they stood when it began.
std::atomic<bool> watching{false};
std::atomic<qint64> inUse{0};
std::atomic<qint64> peak{0};

void onMalloc(const volatile void *, size_t size)
{
    if (!watching)
        return;
    const qint64 now = inUse += qint64(size);
    qint64 highest = peak;
    while (now > highest && !peak.compare_exchange_weak(highest, now)) {
    }
}

void onFree(const volatile void *pointer)
{
    if (watching && pointer)
        inUse -= qint64(__sanitizer_get_allocated_size(const_cast<const void *>(pointer)));
}

// What the file must give, read with zlib's one-call inflate: accepted only
// when the stream ends with exactly the stored length (or, as qCompress
// writes empty data, there is no stream and the length is 0).
struct Expected
{
    bool accepted = false;
    QByteArray data;
};

Expected expected(const QByteArray &file)
{
    if (file.size() < 26 || !file.startsWith(marker))
        return {};
    const quint32 stored = qFromBigEndian<quint32>(file.constData() + 22);
    const QByteArray stream = file.mid(26);
    if (stream.isEmpty())
        return {stored == 0, {}};
    // Deflate packs at most 1032 bytes into one.
    if (stored > quint64(stream.size()) * 1032 + 64)
        return {};
    QByteArray data(int(stored), Qt::Uninitialized);
    Bytef spare = 0;
    uLongf length = stored;
    const int result = uncompress(stored ? reinterpret_cast<Bytef *>(data.data()) : &spare, &length,
                                  reinterpret_cast<const Bytef *>(stream.constData()), uLong(stream.size()));
    return {result == Z_OK && length == stored, data};
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Unpacks name in dir holding input, beside a target that holds "old" when
// the name ends in ".cpr"; checks the rules and empties dir again.
void unpackAndCheck(QDir &dir, const QString &name, const QByteArray &input, const Expected &want)
{
    const QString path = dir.filePath(name);
    const QString target = name.endsWith(QLatin1String(".cpr")) ? dir.filePath(name.chopped(4)) : path;
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly) && file.write(input) == input.size());
    }
    if (target != path) {
        QFile old(target);
        FUZZ_CHECK(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    }

    inUse = 0;
    peak = 0;
    watching = true;
    const QString result = unpackCompressedFile(path);
    watching = false;
    FUZZ_CHECK(peak <= 3 * qint64(unpackBlockSize));

    const QStringList left = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    if (want.accepted) {
        // Exactly the stored length, in place of the download.
        FUZZ_CHECK(result == target);
        FUZZ_CHECK(contentOf(target) == want.data);
        FUZZ_CHECK(left == QStringList{QFileInfo(target).fileName()});
    } else {
        // Refused: everything as it was.
        FUZZ_CHECK(result == path);
        FUZZ_CHECK(contentOf(path) == input);
        if (target != path)
            FUZZ_CHECK(contentOf(target) == "old");
        FUZZ_CHECK(left.size() == (target != path ? 2 : 1));
    }
    for (const QString &entry : left)
        FUZZ_CHECK(dir.remove(entry));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir sandbox;
    static const bool hooked = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    FUZZ_CHECK(sandbox.isValid() && hooked);
    const QByteArray input = fuzzBytes(data, size);
    const Expected want = expected(input);
    QDir dir(sandbox.path());
    unpackAndCheck(dir, QStringLiteral("f.cpr"), input, want);
    unpackAndCheck(dir, QStringLiteral("g"), input, want);
    return 0;
}
