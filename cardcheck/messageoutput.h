#pragma once

#include <QtGlobal>
#include <cstdio>

class QMessageLogContext;
class QString;

// The message handler of cardcheck: debug lines to standard output, the
// toolkit's warnings, critical and fatal messages to standard error; a fatal
// message aborts.
void myMessageOutput(QtMsgType type, const QMessageLogContext& context, const QString& msg);

// What myMessageOutput writes, with the two streams passed in.
void writeMessage(std::FILE* out, std::FILE* err, QtMsgType type, const QString& msg);
