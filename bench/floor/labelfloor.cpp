// The floor of the start-up benchmark: a Qt program that shows one label and
// quits. It says when the label is shown, at the point where bulletin says so.
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel label(QStringLiteral("Hallo"));
    label.show();
    std::puts("label shown");
    std::fflush(stdout);
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
