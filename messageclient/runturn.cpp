#include "runturn.h"

#include "messagesfolder.h"

RunTurn::RunTurn(const QString &messagesDir, std::chrono::milliseconds runLimit)
    : m_path(messagesDir + QStringLiteral("mirn_messages.lock"))
    , m_lock(m_path)
{
    m_lock.setStaleLockTime(int(runLimit.count()));
}

bool RunTurn::take()
{
    // The lock file is read before it is taken over: a FIFO or a link in its
    // place would block or mislead the wait.
    MessagesFolder::removeUnlessRegular(m_path);
    return m_lock.lock();
}
