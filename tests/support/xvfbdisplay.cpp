#include "xvfbdisplay.h"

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
    , m_xvfb(QStringLiteral(XVFB_PROGRAM), FixtureProcess::Ending::CloseInput)
{
}

XvfbDisplay::~XvfbDisplay()
{
    stop();
}

bool XvfbDisplay::start()
{
    m_display.clear();
    const auto reportsDisplay = [this](const QString& line) {
        const QString number = line.trimmed();
        if (number.isEmpty())
            return false;
        m_display = QLatin1Char(':') + number;
        return true;
    };
    return m_xvfb.start(QStringLiteral("/bin/sh"),
                        {QStringLiteral("-c"), QString::fromLatin1(wrapper), QStringLiteral(XVFB_PROGRAM)},
                        reportsDisplay);
}

void XvfbDisplay::stop()
{
    m_xvfb.stop();
}

QProcessEnvironment XvfbDisplay::processEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}
