/*
 * Polls every 10 ms for the active modal QMessageBox, records its title, text, icon, button texts
 * and default button in seen, and then applies the next planned answer. With no answer left, it
 * counts the box as unexpected and presses Escape so that the code under test does not hang.
 */
#include "modalboxanswerer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

ModalBoxAnswerer::ModalBoxAnswerer(QList<Answer> answers)
    : m_answers(std::move(answers))
{
    connect(&m_timer, &QTimer::timeout, this, &ModalBoxAnswerer::poll);
    m_timer.start(10);
}

void ModalBoxAnswerer::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    // A box that is not shown yet is left for a later tick.
    if (!box || !box->isVisible())
        return;

    Seen what{box->windowTitle(), box->text(), int(box->icon()), {}, QString()};
    for (QAbstractButton *button : box->buttons())
        what.buttons << button->text();
    if (box->defaultButton())
        what.defaultButton = box->defaultButton()->text();
    seen << what;

    if (m_answers.isEmpty()) {
        ++unexpected;
        QTest::keyClick(box, Qt::Key_Escape);
        return;
    }
    const Answer answer = m_answers.takeFirst();
    switch (answer.way) {
    case ClickButton:
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == answer.buttonText) {
                button->click();
                return;
            }
        }
        qWarning("no button %s", qPrintable(answer.buttonText));
        // With no button of that text, the box is still closed with -1, so the code under test is
        // not left waiting.
        box->done(-1);
        break;
    case PressEscape:
        // Escape goes to the focused widget, where a real key press would land.
        QTest::keyClick(box->focusWidget() ? box->focusWidget() : box, Qt::Key_Escape);
        break;
    case CloseControl:
        box->close();
        break;
    }
}
