#include "cardcheckconfig.h"
#include "covercard.h"
#include "messageoutput.h"
#include "runwatchdog.h"

#include <QApplication>
#include <QStringList>

#include <chrono>
#include <memory>

int main(int argc, char* argv[])
{
    // First, so that the toolkit's own start-up messages pass through it too.
    qInstallMessageHandler(myMessageOutput);
    // Before the application object, whose connection to the display can hang.
    const RunWatchdog watchdog(std::chrono::milliseconds(CARDCHECK_WATCHDOG_MS));
    QApplication app(argc, argv);

    // A missing number is checked as an empty one: a number error.
    const auto covercard = std::make_unique<Covercard>();
    covercard->setCoverCardData(QCoreApplication::arguments().value(1));
    return app.exec();
}
