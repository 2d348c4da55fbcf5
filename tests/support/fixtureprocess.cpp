/*
 * Runs a helper program through QProcess and reads its standard output one line at a time in
 * readLines(). The first line the ready test accepts splits that output: lines before it are
 * collected for the error text, and lines after it are emitted as lineReceived. start() blocks,
 * pumping waitForReadyRead until that line comes, the program ends, or 10 s pass. stop() asks the
 * program to end in the way chosen at construction and kills it if it is still running 10 s later;
 * the destructor calls stop() as well.
 */
#include "fixtureprocess.h"

#include <QDeadlineTimer>

namespace {

const int startTimeoutMs = 10000;
const int stopTimeoutMs = 10000;

} // namespace

FixtureProcess::FixtureProcess(const QString& name, Ending ending, QObject* parent)
    : QObject(parent)
    , m_name(name)
    , m_ending(ending)
{
    // Only standard output is read here; standard error goes straight to the test's own output.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(&m_process, &QProcess::readyReadStandardOutput, this, &FixtureProcess::readLines);
}

FixtureProcess::~FixtureProcess()
{
    stop();
}

bool FixtureProcess::start(const QString& program, const QStringList& arguments, const ReadyTest& isReady)
{
    m_isReady = isReady;
    m_ready = false;
    m_before.clear();
    m_errorString.clear();
    m_process.start(program, arguments);
    if (!m_process.waitForStarted()) {
        m_errorString = QStringLiteral("cannot run %1: %2").arg(program, m_process.errorString());
        return false;
    }
    // Waiting emits readyReadStandardOutput, so readLines() sees every line.
    const QDeadlineTimer deadline(startTimeoutMs);
    while (!m_ready && m_process.state() == QProcess::Running && !deadline.hasExpired())
        m_process.waitForReadyRead(int(deadline.remainingTime()));
    if (m_ready)
        return true;

    // readAll also picks up a last line without a newline, which canReadLine never returns.
    const QString said = m_before + QString::fromUtf8(m_process.readAll());
    m_errorString = m_process.state() == QProcess::Running
        ? QStringLiteral("%1 was not ready within %2 s").arg(m_name).arg(startTimeoutMs / 1000)
        : QStringLiteral("%1 ended at start (exit code %2)").arg(m_name).arg(m_process.exitCode());
    if (!said.isEmpty())
        m_errorString += QStringLiteral("; it said: ") + said;
    stop();
    return false;
}

void FixtureProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    if (m_ending == Ending::CloseInput)
        m_process.closeWriteChannel();
    else
        m_process.terminate();
    if (!m_process.waitForFinished(stopTimeoutMs)) {
        m_process.kill();
        // After kill the wait uses QProcess's default timeout of 30 s.
        m_process.waitForFinished();
    }
}

void FixtureProcess::readLines()
{
    while (m_process.canReadLine()) {
        QString line = QString::fromUtf8(m_process.readLine());
        // canReadLine held, so the line ends in the newline that chop removes.
        line.chop(1); // the newline; the line keeps its own blanks
        if (m_ready) {
            emit lineReceived(line);
        } else if (m_isReady(line)) {
            m_ready = true;
        } else {
            m_before += line + QLatin1Char('\n');
        }
    }
}
