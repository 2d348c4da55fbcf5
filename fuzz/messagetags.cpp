// The tags of a message box text: icon, interval, title, modality.
#include "fuzzcheck.h"

#include <messagetags.h>

namespace {

bool isDecimalDigit(uint codePoint)
{
    return QChar::category(codePoint) == QChar::Number_DecimalDigit;
}

// Whether the text holds "<", one or more decimal digits of any script, ">".
bool hasIntervalTag(const QString &text)
{
    const QVector<uint> codePoints = text.toUcs4();
    for (int open = 0; open < codePoints.size(); ++open) {
        if (codePoints[open] != '<')
            continue;
        int at = open + 1;
        while (at < codePoints.size() && isDecimalDigit(codePoints[at]))
            ++at;
        if (at > open + 1 && at < codePoints.size() && codePoints[at] == '>')
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Box texts are the program's own and texts decoded from UTF-8 or
    // Latin-1: valid UTF-16 always, which the interval's pattern needs.
    const QString text = QString::fromUtf8(fuzzBytes(data, size));
    const Orvo::MessageTags tags = Orvo::readMessageTags(text);

    FUZZ_CHECK(tags.question == Orvo::isQuestionText(text));
    FUZZ_CHECK(tags.question == (tags.icon == QMessageBox::Question));
    FUZZ_CHECK(!tags.question || tags.modal);
    Orvo::closesOnFocusLoss(text);

    FUZZ_CHECK(tags.showInterval.has_value() == hasIntervalTag(text));
    FUZZ_CHECK(!tags.showInterval || *tags.showInterval >= 0);

    // The title stands between "<title:" and the first ">" after it; without
    // such a tag it is "Meldung".
    if (!text.contains(QLatin1String("<title:"), Qt::CaseInsensitive)) {
        FUZZ_CHECK(tags.windowTitle == QLatin1String("Meldung"));
    } else if (tags.windowTitle != QLatin1String("Meldung")) {
        FUZZ_CHECK(!tags.windowTitle.contains(QLatin1Char('>')));
        FUZZ_CHECK(text.contains(QLatin1String("<title:") + tags.windowTitle + QLatin1Char('>'), Qt::CaseInsensitive));
    }
    return 0;
}
