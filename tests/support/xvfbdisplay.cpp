#include "xvfbdisplay.h"

#include <QDeadlineTimer>

namespace {

// Xvfb writes the display it chose to -displayfd once it accepts clients; fd 1
// is our pipe. The shell stops Xvfb by its pid when its standard input closes,
// which also happens when the test process dies.
const char* const wrapper = "\"$0\" -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp </dev/null &\n"
                            "xvfb=$!\n"
                            "while read -r _; do :; done\n"
                            "kill \"$xvfb\"\n"
                            "wait \"$xvfb\"\n";

} // namespace

XvfbDisplay::XvfbDisplay(QObject* parent)
    : QObject(parent)
{
}

XvfbDisplay::~XvfbDisplay()
{
    stop();
}

bool XvfbDisplay::start()
{
    m_display.clear();
    m_errorString.clear();
    // Xvfb's own chatter goes to the test's output, where it helps when a test fails.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/bin/sh"),
                    {QStringLiteral("-c"), QString::fromLatin1(wrapper), QStringLiteral(XVFB_PROGRAM)});
    const QDeadlineTimer deadline(10000);
    while (!m_process.canReadLine() && m_process.state() != QProcess::NotRunning && !deadline.hasExpired())
        m_process.waitForReadyRead(int(deadline.remainingTime()));
    const QString number = QString::fromLatin1(m_process.readLine()).trimmed();
    if (number.isEmpty()) {
        m_errorString = QStringLiteral("%1 did not report a display within 10 s").arg(QStringLiteral(XVFB_PROGRAM));
        stop();
        return false;
    }
    m_display = QLatin1Char(':') + number;
    return true;
}

void XvfbDisplay::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel();
    if (!m_process.waitForFinished(10000)) {
        m_process.kill();
        m_process.waitForFinished();
    }
}

QProcessEnvironment XvfbDisplay::processEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}
