#pragma once

#include <QMessageBox>
#include <QString>

#include <optional>

namespace Orvo {

// What the tags written into a message text ask of the box. Reading the tags
// never changes the text: the box shows it with its tags.
struct MessageTags
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    std::optional<int> showInterval; // set only by an interval tag such as "<5000>"
    QString windowTitle;             // "Meldung" without a title tag
    bool modal = false;              // "<modal>" or "<question>"
    bool question = false;           // "<question>": modal Ja/Nein box
};

MessageTags readMessageTags(const QString &text);

// "<question>" in any letter case: start() runs the box modally.
bool isQuestionText(const QString &text);

// "<info>" or "<information>" in any letter case: the box closes when it loses the focus.
bool closesOnFocusLoss(const QString &text);

} // namespace Orvo
