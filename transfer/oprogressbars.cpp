/*
 * Builds one horizontal row: a Total label and bar, an LCD for remaining bytes, a Datei label and
 * bar, and a cancel button. The widgets are public so that a job can drive them directly. Until a
 * job takes it over, the cancel button starts a delayed close of the panel.
 */
#include "oprogressbars.h"

#include <QHBoxLayout>
#include <QLCDNumber>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

namespace {

constexpr int closeDelayMs = 10000;

QProgressBar *emptyBar(QWidget *parent)
{
    auto *bar = new QProgressBar(parent);
    // With a maximum of 0, the bar shows a busy indicator until a job gives it a range.
    bar->setMaximum(0);
    return bar;
}

} // namespace

OProgressBars::OProgressBars(QWidget *parent, const char *name)
    : QWidget(parent)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);

    row->addWidget(new QLabel(QStringLiteral("   Total:"), this));
    totalBar = emptyBar(this);
    row->addWidget(totalBar);
    remainingDisplay = new QLCDNumber(this);
    row->addWidget(remainingDisplay);
    row->addWidget(new QLabel(QStringLiteral("   Datei:"), this));
    fileBar = emptyBar(this);
    row->addWidget(fileBar);
    cancelButton = new QPushButton(QStringLiteral("Abbrechen"), this);
    row->addWidget(cancelButton);

    connect(cancelButton, &QPushButton::clicked, this, &OProgressBars::startClose);
}

OProgressBars::~OProgressBars() = default;

void OProgressBars::startClose()
{
    QTimer::singleShot(closeDelayMs, this, &QWidget::close);
}

void OProgressBars::disconnectCancelButton()
{
    // Removes every receiver of clicked, the delayed close from the constructor included, so that
    // a job can wire the button to itself alone.
    disconnect(cancelButton, &QPushButton::clicked, nullptr, nullptr);
}

void OProgressBars::hideCancelButton()
{
    cancelButton->hide();
}

void OProgressBars::showCancelButton()
{
    cancelButton->show();
}
