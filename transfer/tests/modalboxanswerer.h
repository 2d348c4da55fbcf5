#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

class QMessageBox;

// Answers the modal message boxes that code under test opens, from a timer,
// one planned answer per box, and records what each box showed.
class ModalBoxAnswerer : public QObject
{
    Q_OBJECT

public:
    enum Way { ClickButton, PressEscape, CloseControl };
    struct Answer
    {
        Way way;
        QString buttonText; // for ClickButton
    };

    static Answer click(const QString &buttonText) { return {ClickButton, buttonText}; }
    static Answer escape() { return {PressEscape, QString()}; }
    static Answer closeControl() { return {CloseControl, QString()}; }

    explicit ModalBoxAnswerer(QList<Answer> answers);

    struct Seen
    {
        QString title;
        QString text;
        int icon;
        QStringList buttons;
        QString defaultButton;
    };
    QList<Seen> seen;
    // Boxes that came when no answer was left (they get Escape).
    int unexpected = 0;

private:
    void poll();

    QList<Answer> m_answers;
    QTimer m_timer;
};
