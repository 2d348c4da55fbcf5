/*
 * Checks Orvo::Message, a message box whose three push buttons (Ok, Cancel, Yes, in that child
 * order) exist from construction, for what its button, text and tag methods do to them.
 * buttonState packs every button property that showButtons may change into one string, so each
 * check is a single comparison. Rows chain calls to show how far a later call undoes an earlier
 * one. setText reads tags in the text to set icon, title and modality, and its question tag also
 * relabels the buttons.
 */
#include "orvomessage.h"

#include <QPushButton>
#include <QtTest>

Q_DECLARE_METATYPE(QMessageBox::Icon)

namespace {

// Gives one character per button, in the order given, '1' where test holds: Ok shown with Cancel
// and Yes hidden gives "100".
QString mask(const QList<QPushButton *> &buttons, bool (*test)(const QPushButton *))
{
    QString bits;
    for (const QPushButton *each : buttons)
        bits += test(each) ? QLatin1Char('1') : QLatin1Char('0');
    return bits;
}

// Everything showButtons may touch, in one line that a failed comparison prints whole.
QString buttonState(const Orvo::Message &box)
{
    // findChildren returns Ok, Cancel, Yes in that order, as construction checks, so each position
    // in the masks always stands for the same button.
    const QList<QPushButton *> buttons = box.findChildren<QPushButton *>();
    QStringList texts;
    for (const QPushButton *each : buttons)
        texts << each->text();
    // Index of the focused button in the list, or -1 if focus is on no button; focus on the box
    // itself is printed as "box" instead.
    const int focus = buttons.indexOf(qobject_cast<QPushButton *>(box.focusWidget()));
    return QStringLiteral("shown=%1 texts=%2 default=%3 autodefault=%4 focus=%5")
        .arg(mask(buttons, [](const QPushButton *b) { return !b->isHidden(); }), texts.join(QLatin1Char('|')),
             mask(buttons, [](const QPushButton *b) { return b->isDefault(); }),
             mask(buttons, [](const QPushButton *b) { return b->autoDefault(); }))
        .arg(box.focusWidget() == &box ? QStringLiteral("box") : QString::number(focus));
}

} // namespace

class TestMessageBoxButtons : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void showButtons_data();
    void showButtons();
    void showButtonsOutOfRange_data();
    void showButtonsOutOfRange();
    void setButtonText_data();
    void setButtonText();
    void getButton_data();
    void getButton();
    void setText_data();
    void setText();
    void laterTextResetsIconAndTitle();
    void modalStaysAfterLaterText();
    void questionButtons();
};

void TestMessageBoxButtons::construction()
{
    QWidget parent;
    Orvo::Message box(&parent);

    QCOMPARE(box.parentWidget(), &parent);
    QCOMPARE(box.objectName(), QStringLiteral("OrvoMessage"));
    QVERIFY(box.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(box.windowFlags() & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(!box.isModal());
    QCOMPARE(box.textFormat(), Qt::RichText);
    QCOMPARE(box.icon(), QMessageBox::NoIcon);
    QVERIFY(box.windowTitle().isEmpty());
    QVERIFY(box.text().isEmpty());
    QVERIFY(!box.isVisible());

    const QList<QPushButton *> buttons = box.findChildren<QPushButton *>();
    QCOMPARE(buttons.size(), 3);
    QCOMPARE(buttons.at(0), box.button(QMessageBox::Ok));
    QCOMPARE(buttons.at(1), box.button(QMessageBox::Cancel));
    QCOMPARE(buttons.at(2), box.button(QMessageBox::Yes));
    QCOMPARE(buttons.at(1)->objectName(), QStringLiteral("Cancel"));
    QCOMPARE(buttons.at(2)->objectName(), QStringLiteral("&Yes"));
    // A new box shows only Ok, has no default button, has auto-default on for all three, and the
    // box itself holds the focus.
    QCOMPARE(buttonState(box), QStringLiteral("shown=100 texts=OK|Cancel|&Yes default=000 autodefault=111 focus=box"));
}

void TestMessageBoxButtons::showButtons_data()
{
    QTest::addColumn<QList<int>>("modes");
    QTest::addColumn<QString>("state");

    // Mode n shows the first n buttons. Mode 2 renames Cancel to Abbrechen and makes it the
    // default. Mode 3 renames Cancel and Yes to Anderes and Abbrechen and makes the last one the
    // default. In each mode the default button takes the focus.
    QTest::newRow("0: none") << QList<int>{0}
                             << "shown=000 texts=OK|Cancel|&Yes default=000 autodefault=111 focus=box";
    QTest::newRow("1: Ok") << QList<int>{1}
                           << "shown=100 texts=OK|Cancel|&Yes default=100 autodefault=111 focus=0";
    QTest::newRow("2: Ok, Abbrechen") << QList<int>{2}
                                      << "shown=110 texts=OK|Abbrechen|&Yes default=010 autodefault=011 focus=1";
    QTest::newRow("3: Ok, Anderes, Abbrechen")
        << QList<int>{3} << "shown=111 texts=OK|Anderes|Abbrechen default=001 autodefault=001 focus=2";
    // Mode 0 only hides the buttons: the texts, default and focus left by mode 3 stay.
    QTest::newRow("0 after 3 keeps the texts")
        << QList<int>{3, 0} << "shown=000 texts=OK|Anderes|Abbrechen default=001 autodefault=001 focus=2";
    // Mode 1 after 2 brings back Ok as default and its auto-default but leaves Cancel's label
    // Abbrechen.
    QTest::newRow("1 after 2 keeps Abbrechen")
        << QList<int>{2, 1} << "shown=100 texts=OK|Abbrechen|&Yes default=100 autodefault=111 focus=0";
    // Mode 2 after 3 relabels Cancel only, so Yes keeps Abbrechen and two buttons read the same.
    QTest::newRow("2 after 3 renames Cancel only")
        << QList<int>{3, 2} << "shown=110 texts=OK|Abbrechen|Abbrechen default=010 autodefault=011 focus=1";
    QTest::newRow("3 after 0 shows all again")
        << QList<int>{0, 3} << "shown=111 texts=OK|Anderes|Abbrechen default=001 autodefault=001 focus=2";
}

void TestMessageBoxButtons::showButtons()
{
    QFETCH(QList<int>, modes);
    QFETCH(QString, state);
    Orvo::Message box;
    for (int mode : modes)
        box.showButtons(mode);
    QCOMPARE(buttonState(box), state);
}

void TestMessageBoxButtons::showButtonsOutOfRange_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("mode");

    // Each row records the state after before and checks that mode, outside 0 to 3, leaves it as
    // it was.
    QTest::newRow("-1 on a new box") << -2 << -1;
    QTest::newRow("-1 after 3") << 3 << -1;
    QTest::newRow("4 after 2") << 2 << 4;
    QTest::newRow("4 after 0") << 0 << 4;
}

void TestMessageBoxButtons::showButtonsOutOfRange()
{
    QFETCH(int, before);
    QFETCH(int, mode);
    Orvo::Message box;
    box.showButtons(before);
    const QString unchanged = buttonState(box);
    box.showButtons(mode);
    QCOMPARE(buttonState(box), unchanged);
}

void TestMessageBoxButtons::setButtonText_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("texts");

    // setButtonText counts from 1 (1 Ok, 2 Cancel, 3 Yes) while getButtonText counts from 0, so
    // the read-back uses 0 to 2. Numbers outside 1 to 3 change nothing.
    QTest::newRow("0 changes nothing") << 0 << "OK|Cancel|&Yes";
    QTest::newRow("1 is the Ok button") << 1 << "Neu|Cancel|&Yes";
    QTest::newRow("2 is the Cancel button") << 2 << "OK|Neu|&Yes";
    QTest::newRow("3 is the Yes button") << 3 << "OK|Cancel|Neu";
    QTest::newRow("4 changes nothing") << 4 << "OK|Cancel|&Yes";
    QTest::newRow("-1 changes nothing") << -1 << "OK|Cancel|&Yes";
}

void TestMessageBoxButtons::setButtonText()
{
    QFETCH(int, number);
    QFETCH(QString, texts);
    Orvo::Message box;
    box.setButtonText(number, QStringLiteral("Neu"));
    const QStringList got{box.getButtonText(0), box.getButtonText(1), box.getButtonText(2)};
    QCOMPARE(got.join(QLatin1Char('|')), texts);
}

void TestMessageBoxButtons::getButton_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("standardButton");
    QTest::addColumn<QString>("text");

    // getButton and getButtonText count from 0. Outside 0 to 2 they give no button and a null
    // text, which the last check tells apart from an empty one.
    QTest::newRow("-1") << -1 << int(QMessageBox::NoButton) << "";
    QTest::newRow("0 Ok") << 0 << int(QMessageBox::Ok) << "OK";
    QTest::newRow("1 Cancel") << 1 << int(QMessageBox::Cancel) << "Cancel";
    QTest::newRow("2 Yes") << 2 << int(QMessageBox::Yes) << "&Yes";
    QTest::newRow("3") << 3 << int(QMessageBox::NoButton) << "";
}

void TestMessageBoxButtons::getButton()
{
    QFETCH(int, index);
    QFETCH(int, standardButton);
    QFETCH(QString, text);
    Orvo::Message box;
    // NoButton in the data stands for no button at all, so the expected pointer is null.
    QAbstractButton *expected = standardButton == QMessageBox::NoButton
                                    ? nullptr
                                    : box.button(QMessageBox::StandardButton(standardButton));
    QCOMPARE(static_cast<QAbstractButton *>(box.getButton(index)), expected);
    QCOMPARE(box.getButtonText(index), text);
    QCOMPARE(box.getButtonText(index).isNull(), expected == nullptr);
}

void TestMessageBoxButtons::setText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QMessageBox::Icon>("icon");
    QTest::addColumn<QString>("title");
    QTest::addColumn<bool>("modal");

    // Tags are read in either case and stay in text(). A text without tags gives no icon, the
    // title Meldung and a modeless box. The question row has no modal tag yet is modal, and with
    // info also present its icon is Question.
    QTest::newRow("error box") << "FEHLER: <br><br>Kartennummer zu kurz" << QMessageBox::NoIcon << "Meldung"
                               << false;
    QTest::newRow("all tags") << "<title:Karte><critical><8000><modal>Text" << QMessageBox::Critical << "Karte"
                              << true;
    QTest::newRow("capitals") << "<TITLE:Karte><WARN><MODAL>" << QMessageBox::Warning << "Karte" << true;
    QTest::newRow("question") << "<question><info>Weiter?" << QMessageBox::Question << "Meldung" << true;
}

void TestMessageBoxButtons::setText()
{
    QFETCH(QString, text);
    QFETCH(QMessageBox::Icon, icon);
    QFETCH(QString, title);
    QFETCH(bool, modal);
    Orvo::Message box;
    box.setText(text);
    QCOMPARE(box.icon(), icon);
    QCOMPARE(box.windowTitle(), title);
    QCOMPARE(box.isModal(), modal);
    QCOMPARE(box.text(), text);
}

// Icon and title are set afresh from each text, so a later text without tags brings back no icon
// and the title Meldung.
void TestMessageBoxButtons::laterTextResetsIconAndTitle()
{
    Orvo::Message box;
    box.setText(QStringLiteral("<critical><title:Fehler>"));
    box.setText(QStringLiteral("Text"));
    QCOMPARE(box.icon(), QMessageBox::NoIcon);
    QCOMPARE(box.windowTitle(), QStringLiteral("Meldung"));
}

// Modality set by a tag is not undone by a later text without it.
void TestMessageBoxButtons::modalStaysAfterLaterText()
{
    Orvo::Message box;
    box.setText(QStringLiteral("<modal>Bitte warten"));
    box.setText(QStringLiteral("Text"));
    QVERIFY(box.isModal());
}

// The question tag relabels the buttons Ja, Nein, Abbrechen and shows only the first two, with
// Nein as default and focused, even after mode 3 showed all three.
void TestMessageBoxButtons::questionButtons()
{
    Orvo::Message box;
    box.showButtons(3);
    box.setText(QStringLiteral("<QUESTION>Weiter?"));
    QCOMPARE(buttonState(box), QStringLiteral("shown=110 texts=Ja|Nein|Abbrechen default=010 autodefault=011 focus=1"));
}

QTEST_MAIN(TestMessageBoxButtons)
#include "tst_messageboxbuttons.moc"
