#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the debug lines (the tool's output) written while it lives, in
// place of the message handler, and puts the previous handler back at its end.
// The toolkit's own warnings (offscreen platform) are not the tool's output:
// they are dropped. One at a time.
class DebugCapture
{
public:
    DebugCapture();
    ~DebugCapture();
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    QStringList lines() const { return m_lines; }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

    QStringList m_lines;
    QtMessageHandler m_previous;
};
