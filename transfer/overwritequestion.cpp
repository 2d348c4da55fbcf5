/*
 * A Warning box whose buttons map by their standard roles: Yes to Overwrite, Ignore (labelled "Ja,
 * alle") to OverwriteAll, and No to Skip. Any other exec() result is Abandon.
 */
#include "overwritequestion.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QPushButton>

OverwriteQuestion::OverwriteQuestion(const QString &localPath)
    : QMessageBox(QMessageBox::Warning, QStringLiteral("Achtung"),
                  QStringLiteral("Wollen Sie die Datei\n") + localPath + QStringLiteral("\nüberschreiben?"))
{
    addButton(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
    addButton(QMessageBox::Ignore)->setText(QStringLiteral("Ja, alle"));
    addButton(QMessageBox::No)->setText(QStringLiteral("Nein"));
    setDefaultButton(QMessageBox::No);
}

OverwriteQuestion::Answer OverwriteQuestion::ask(const QString &localPath)
{
    OverwriteQuestion box(localPath);
    switch (box.exec()) {
    case QMessageBox::Yes:
        return Overwrite;
    case QMessageBox::Ignore:
        return OverwriteAll;
    case QMessageBox::No:
        return Skip;
    default:
        return Abandon;
    }
}

void OverwriteQuestion::keyPressEvent(QKeyEvent *event)
{
    if (event->matches(QKeySequence::Cancel)) {
        // 0 matches none of the three button roles, so ask() returns Abandon.
        done(0);
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void OverwriteQuestion::closeEvent(QCloseEvent *event)
{
    // Accepting lets the window close, while done(0) sets the result that turns into Abandon.
    event->accept();
    done(0);
}
