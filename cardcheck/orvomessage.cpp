#include "orvomessage.h"

#include "buttonrow.h"
#include "messagetags.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

namespace Orvo {

namespace {

// Qt 5's standard buttons carry no object names; the box gives its Cancel and
// Yes buttons these and tells them by them.
const QString cancelName = QStringLiteral("Cancel");
const QString yesName = QStringLiteral("&Yes");

// Position of a standard button in the button list (Ok, Cancel, Yes), -1 for
// any other result of a modal run.
int listIndexOf(int standardButton)
{
    switch (standardButton) {
    case QMessageBox::Ok:
        return 0;
    case QMessageBox::Cancel:
        return 1;
    case QMessageBox::Yes:
        return 2;
    default:
        return -1;
    }
}

bool hiddenInMode(int mode, const QString &buttonName)
{
    switch (mode) {
    case 0:
        return true;
    case 1:
        return buttonName == cancelName || buttonName == yesName;
    case 2:
        return buttonName == yesName;
    default:
        return false;
    }
}

void setDefaultFlags(QPushButton *button, bool on)
{
    button->setAutoDefault(on);
    button->setDefault(on);
}

// The buttons live in QMessageBox's button box, whose own layout places them
// again after the box's resizeEvent: when the box is shown, when buttons are
// shown or hidden, when the button box is resized. Each time that layout has
// run, the row is placed once more, so that it is the row that stays on
// screen. A widget's layout handles its Resize and LayoutRequest events before
// the widget's event filters see them.
class ButtonRowKeeper : public QObject
{
public:
    explicit ButtonRowKeeper(QMessageBox *box)
        : QObject(box)
        , m_box(box)
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)
            placeButtonRow(m_box->findChildren<QPushButton *>(), m_box->width());
        return QObject::eventFilter(watched, event);
    }

private:
    QMessageBox *m_box;
};

} // namespace

Message::Message(QWidget *parent)
    // Only this constructor creates the buttons in the order given; the
    // StandardButtons one would make Ok, Yes, Cancel.
    : QMessageBox(QString(), QString(), QMessageBox::NoIcon, QMessageBox::Ok, QMessageBox::Cancel,
                  QMessageBox::Yes, parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    button(QMessageBox::Cancel)->setObjectName(cancelName);
    button(QMessageBox::Yes)->setObjectName(yesName);

    setObjectName(QStringLiteral("OrvoMessage"));
    setWindowFlags(windowFlags() | Qt::WindowStaysOnTopHint);
    setModal(false); // QMessageBox makes itself modal
    setTextFormat(Qt::RichText);
    for (QPushButton *each : buttonList()) {
        if (each->objectName() == cancelName || each->objectName() == yesName)
            each->setHidden(true);
    }
    setFocus(Qt::OtherFocusReason);
    buttonList().first()->parentWidget()->installEventFilter(new ButtonRowKeeper(this));
}

Message::~Message() = default;

QList<QPushButton *> Message::buttonList() const
{
    return findChildren<QPushButton *>();
}

void Message::showButtons(int mode)
{
    if (mode < 0 || mode > 3)
        return;
    const QList<QPushButton *> buttons = buttonList();
    for (QPushButton *each : buttons)
        each->setHidden(false);
    for (QPushButton *each : buttons) {
        if (hiddenInMode(mode, each->objectName()))
            each->setHidden(true);
    }

    // The list always holds Ok, Cancel and Yes: the box neither adds nor removes buttons.
    QPushButton *ok = buttons.at(0);
    QPushButton *cancel = buttons.at(1);
    QPushButton *yes = buttons.at(2);
    switch (mode) {
    case 1:
        setDefaultFlags(ok, true);
        ok->setFocus(Qt::OtherFocusReason);
        break;
    case 2:
        setDefaultFlags(ok, false);
        cancel->setText(QStringLiteral("Abbrechen"));
        setDefaultFlags(cancel, true);
        cancel->setFocus(Qt::OtherFocusReason);
        break;
    case 3:
        setDefaultFlags(ok, false);
        cancel->setText(QStringLiteral("Anderes"));
        setDefaultFlags(cancel, false);
        yes->setText(QStringLiteral("Abbrechen"));
        setDefaultFlags(yes, true);
        yes->setFocus(Qt::OtherFocusReason);
        break;
    default:
        break;
    }
}

void Message::setButtonText(int number, const QString &text)
{
    const QList<QPushButton *> buttons = buttonList();
    if (number >= 1 && number <= buttons.size())
        buttons.at(number - 1)->setText(text);
}

QPushButton *Message::getButton(int index) const
{
    if (index < 0 || index > 2)
        return nullptr;
    const QList<QPushButton *> buttons = buttonList();
    return index < buttons.size() ? buttons.at(index) : nullptr;
}

QString Message::getButtonText(int index) const
{
    const QPushButton *found = getButton(index);
    return found ? found->text() : QString();
}

void Message::setText(const QString &text)
{
    const MessageTags tags = readMessageTags(text);
    setIcon(tags.icon);
    if (tags.showInterval)
        showInterval = *tags.showInterval;
    setWindowTitle(tags.windowTitle);
    if (tags.modal)
        setModal(true);
    if (tags.question) {
        showButtons(2);
        setButtonText(1, QStringLiteral("Ja"));
        setButtonText(2, QStringLiteral("Nein"));
    }
    QMessageBox::setText(text);
}

void Message::setShowInterval(int milliseconds)
{
    showInterval = milliseconds;
}

void Message::start(int milliseconds)
{
    show();
    raise();
    activateWindow();
    if (isModal())
        return;
    // One timer per call, never stopped: an earlier call's close still comes.
    auto *closeTimer = new QTimer(this);
    connect(closeTimer, &QTimer::timeout, this, &QWidget::close);
    closeTimer->setSingleShot(true);
    closeTimer->start(milliseconds);
}

int Message::start()
{
    if (isQuestionText(text()))
        return exec();
    if (showInterval == 0)
        show();
    else
        start(showInterval);
    return -1;
}

int Message::exec()
{
    const QList<QPushButton *> buttons = buttonList();
    const int index = listIndexOf(QDialog::exec());
    if (index < 0)
        return 0;
    // A button that reads "Abbrechen" cancels, whichever standard button it is.
    if (index < buttons.size() && buttons.at(index)->text().toLower().contains(QLatin1String("abbrechen")))
        return 0;
    return index + 1;
}

QString Message::startReturnText()
{
    const QList<QPushButton *> buttons = buttonList();
    const int index = listIndexOf(QDialog::exec());
    if (index < 0 || index >= buttons.size())
        return QString();
    return buttons.at(index)->text();
}

void Message::keyPressEvent(QKeyEvent *event)
{
    // Escape closes every box, also one without buttons, whatever QMessageBox
    // would make of it.
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QMessageBox::keyPressEvent(event);
}

void Message::focusOutEvent(QFocusEvent *event)
{
    emit lostFocus();
    if (closesOnFocusLoss(text()))
        close();
    QMessageBox::focusOutEvent(event);
}

void Message::resizeEvent(QResizeEvent *event)
{
    QMessageBox::resizeEvent(event);
    placeButtonRow(buttonList(), width());
}

} // namespace Orvo
