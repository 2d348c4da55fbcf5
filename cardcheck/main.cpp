#include "covercard.h"
#include "messageoutput.h"

#include <QApplication>
#include <QStringList>

#include <memory>

int main(int argc, char* argv[])
{
    // First, so that the toolkit's own start-up messages pass through it too.
    qInstallMessageHandler(myMessageOutput);
    QApplication app(argc, argv);

    std::unique_ptr<Covercard> covercard;
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() >= 2) {
        covercard = std::make_unique<Covercard>();
        covercard->setCoverCardData(arguments.at(1));
    }
    return app.exec();
}
