/*
 * Sends Qt messages to the one live DebugCapture through a file-level pointer, because a message
 * handler is a plain function.
 */
#include "debugcapture.h"

namespace {

DebugCapture* active = nullptr;

} // namespace

DebugCapture::DebugCapture()
{
    Q_ASSERT(!active);
    active = this;
    m_previous = qInstallMessageHandler(handle);
}

DebugCapture::~DebugCapture()
{
    qInstallMessageHandler(m_previous);
    active = nullptr;
}

void DebugCapture::handle(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Other types are dropped, not passed on.
    if (type == QtDebugMsg)
        active->m_lines << message;
}
