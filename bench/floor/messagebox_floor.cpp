#include <QApplication>
#include <QMessageBox>
#include <QTimer>

// Shows one message box and quits as soon as the event loop runs.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QMessageBox box(QMessageBox::NoIcon, QString(), QStringLiteral("Bitte warten ..."));
    box.show();
    QTimer::singleShot(0, &app, &QCoreApplication::quit);
    return app.exec();
}
