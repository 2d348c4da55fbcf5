#pragma once

#include <QWidget>

class QLCDNumber;
class QProgressBar;
class QPushButton;

// A ready-made progress row for a download job: total bar, remaining bytes,
// file bar and a cancel button. A job takes its parts with setProgressBars().
class OProgressBars : public QWidget
{
    Q_OBJECT

public:
    explicit OProgressBars(QWidget *parent = nullptr, const char *name = nullptr);
    ~OProgressBars() override;

    void disconnectCancelButton();
    void hideCancelButton();
    void showCancelButton();

    QProgressBar *totalBar;
    QProgressBar *fileBar;
    QLCDNumber *remainingDisplay;
    QPushButton *cancelButton;

public slots:
    // Closes the panel 10 s later, so the user still sees where the job stopped.
    void startClose();
};
