#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

// A program a test fixture runs beside the test (a server, a display): started,
// waited on until a line of its output says it is ready, stopped with the
// fixture. The lines after that one come out of lineReceived().
class FixtureProcess : public QObject
{
    Q_OBJECT
public:
    // How stop() asks the program to end.
    enum class Ending { Terminate, CloseInput };
    using ReadyTest = std::function<bool(const QString& line)>;

    // name: how error strings call the program ("the FTP server").
    explicit FixtureProcess(const QString& name, Ending ending = Ending::Terminate, QObject* parent = nullptr);
    ~FixtureProcess() override;

    // For the channel mode and environment before start(); standard error is
    // forwarded to the test's output unless changed here.
    QProcess& process() { return m_process; }

    // Starts the program and reads its output a line at a time until isReady
    // accepts one, for at most 10 s. On false the program is stopped and
    // errorString() says why, with what it printed until then.
    bool start(const QString& program, const QStringList& arguments, const ReadyTest& isReady);
    void stop();

    QString errorString() const { return m_errorString; }

signals:
    void lineReceived(const QString& line);

private:
    void readLines();

    QString m_name;
    Ending m_ending;
    QProcess m_process;
    ReadyTest m_isReady;
    bool m_ready = false;
    QString m_before; // the lines before the ready one, for the error string
    QString m_errorString;
};
