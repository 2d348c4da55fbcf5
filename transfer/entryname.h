#pragma once

class QString;

// Whether a name from a server's listing may become one component of a local
// path: never empty, ".", "..", and never with a separator or a control
// character, so a listing cannot reach outside the local directory.
bool isSafeEntryName(const QString &name);
