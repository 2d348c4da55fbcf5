#pragma once

#include <QString>

// Bounds on the rich text a message may hand the label. Deeply nested
// markup overflows the stack in the text layout, and very many tags keep it
// busy for minutes; both are refused before the label sees them.
namespace MessageMarkup {

constexpr int maxDepth = 32;
constexpr int maxTags = 10000;

// True when the message nests elements at most maxDepth deep and holds at
// most maxTags tags. One pass over the text: tags are read the way the
// label's rich-text parser reads them, and elements are counted open at
// least as long as that parser keeps them open, so no markup nests deeper
// there than it is counted here.
bool withinBounds(const QString &message);

} // namespace MessageMarkup
