#pragma once

#include <QString>
#include <QStringList>

class MessageScreen;

// The command line of bulletin: type, server, installation path, installed
// version, fallback text, user fields, upload fields.
namespace CommandLine {

// A TAB-separated list; empty fields are dropped.
QStringList fields(const QString &value);

// Hands the positions (read as Latin-1) to the window, echoes positions 2 to
// 7 on the debug output and returns the server. argv is what the application
// object left after taking its own options.
QString apply(MessageScreen &screen, int argc, const char *const *argv);

} // namespace CommandLine
