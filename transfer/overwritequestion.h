#pragma once

#include <QMessageBox>

// The question before a download replaces an existing local file. Every job
// asks through ask(), the one place where tests answer it.
class OverwriteQuestion : public QMessageBox
{
    Q_OBJECT

public:
    enum Answer { Abandon, Overwrite, OverwriteAll, Skip };

    static Answer ask(const QString &localPath);

protected:
    // Escape and the close control abandon the job; QMessageBox would make
    // them answer "Nein" on its own.
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    explicit OverwriteQuestion(const QString &localPath);
};
