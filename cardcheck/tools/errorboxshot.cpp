// Renders one error box of cardcheck to a PNG file, for the documentation.
// Run it on the offscreen platform: scripts/screenshot-cardcheck-box.sh

#include "orvomessage.h"

#include <QApplication>
#include <QPixmap>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }

    Orvo::Message box;
    box.showButtons(0);
    box.setText(QStringLiteral("FEHLER: <br><br>Die Nummer enthält ungültige Zeichen. Es dürfen nur Zahlen sein."));
    box.show();
    QApplication::processEvents();

    if (!box.grab().save(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
