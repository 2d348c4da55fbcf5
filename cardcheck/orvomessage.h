#pragma once

#include <QList>
#include <QMessageBox>
#include <QString>

class QFocusEvent;
class QKeyEvent;
class QPushButton;
class QResizeEvent;

namespace Orvo {

// The card lookup tool's message box. It stays on top, shows rich text and takes
// its icon, title, modality, timed close and question mode from tags written
// into the text (see messagetags.h). Its buttons are QMessageBox's standard Ok,
// Cancel and Yes buttons, numbered 0, 1 and 2 in that order.
class Message : public QMessageBox
{
    Q_OBJECT

public:
    explicit Message(QWidget *parent = nullptr);
    ~Message() override;

    // Mode 0: no button; 1: Ok; 2: Ok and "Abbrechen"; 3: Ok, "Anderes" and "Abbrechen".
    void showButtons(int mode);
    // Counts from 1: number 1 is the Ok button.
    void setButtonText(int number, const QString &text);
    // Count from 0: index 0 is the Ok button. Null / empty outside 0 to 2.
    QPushButton *getButton(int index) const;
    QString getButtonText(int index) const;

    // Hides QMessageBox::setText (not virtual): reads the tags, then shows the whole text.
    void setText(const QString &text);
    void setShowInterval(int milliseconds);

    // Shows, raises and activates the box; a box that is not modal closes itself
    // after the given time.
    void start(int milliseconds);
    // A question text runs modally and gives exec()'s result; otherwise the box is
    // shown (with a timed close when it has an interval) and the result is -1.
    int start();
    // Modal run: 1 Ok, 2 Cancel, 3 Yes, 0 otherwise or when the clicked button's
    // text holds "abbrechen".
    int exec() override;
    // Modal run: the clicked standard button's text, or an empty text.
    QString startReturnText();

signals:
    void lostFocus();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QList<QPushButton *> buttonList() const;

    int showInterval = 0;
};

} // namespace Orvo
