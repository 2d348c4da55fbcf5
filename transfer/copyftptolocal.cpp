#include "copyftptolocal.h"

#include "entryname.h"
#include "fileunpacker.h"
#include "lineendconverter.h"
#include "localfolder.h"
#include "oftp.h"
#include "oprogressbars.h"
#include "overwritequestion.h"
#include "progressscale.h"
#include "wholefile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLCDNumber>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>

#include <limits>

QString CopyFtpToLocal::transferMode = QStringLiteral("BINARY");

namespace {

const QColor takenDisplayColor(200, 100, 100);

// Bounds of the listing phase: a server whose directories list themselves
// cannot keep it going for ever.
const int maxDepth = 64;
const int maxRemotePathBytes = 4096;
// Entries of all LISTs of a job together: neither an endless listing nor a
// tree as wide as it is deep (every folder holding the same folders) keeps
// the listing going for ever or fills the memory.
const qint64 maxListedEntries = 1000000;
// Entries not fetched are named in the log up to this many; a listing full
// of them would otherwise fill the log view without end.
const int maxNotFetchedLines = 100;

// Ends with exactly one "/", backslashes read as slashes.
QString normalisedDir(QString dir)
{
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    while (dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir + QLatin1Char('/');
}

// An empty name stays empty, so that the job refuses it instead of writing
// into the root folder.
QString normalisedLocalDir(const QString &dir)
{
    return dir.isEmpty() ? dir : normalisedDir(dir);
}

void prepareBar(QProgressBar *bar)
{
    if (!bar)
        return;
    bar->reset();
    bar->setMaximum(0);
    bar->setValue(0);
}

void setBackground(QWidget *widget, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
}

// A file that did not arrive complete leaves no trace: its temporary file is
// removed and the target stays as it was.
void discard(WholeFile *file)
{
    if (!file->isOpen())
        return;
    file->cancelWriting();
    file->commit();
}

} // namespace

CopyFtpToLocal::CopyFtpToLocal(QStringList data, QString remote, QStringList wanted, QString local, QTextEdit *log,
                               QProgressBar *total, QProgressBar *file, QPushButton *cancelWith,
                               QPushButton *pauseWith, QLCDNumber *display, QWidget *parent, const char *name)
    : QObject(parent)
    , remoteDir(std::move(remote))
    , localDir(std::move(local))
    , cancelButton(cancelWith)
    , pauseButton(pauseWith)
    , logEdit(log)
    , remainingDisplay(display)
    , connectionData(std::move(data))
    , wantedNames(std::move(wanted))
    , fileBar(file)
    , totalBar(total)
    , connection(new OFtp)
{
    if (name)
        setObjectName(QString::fromLatin1(name));
    wantedNames.removeAll(QStringLiteral("."));
    wantedNames.removeAll(QStringLiteral(".."));

    if (cancelButton) {
        cancelButton->setText(QStringLiteral("Abbrechen"));
        connect(cancelButton, &QPushButton::clicked, this, &CopyFtpToLocal::cancel);
    }
    if (pauseButton) {
        pauseButton->setText(QStringLiteral("Pause"));
        connect(pauseButton, &QPushButton::clicked, this, &CopyFtpToLocal::stopContinue);
    }
    prepareBar(totalBar);
    prepareBar(fileBar);
    if (remainingDisplay)
        setBackground(remainingDisplay, takenDisplayColor);
    if (logEdit)
        connection->setLogEdit(logEdit);
}

CopyFtpToLocal::~CopyFtpToLocal()
{
    // The job ends inside a signal of its connection, so its own one goes later.
    if (ownsConnection)
        connection->deleteLater();
}

void CopyFtpToLocal::start()
{
    remoteDir = normalisedDir(remoteDir);
    localDir = normalisedLocalDir(localDir);
    host = connectionData.value(0);
    port = quint16(connectionData.value(1).toLongLong() & 0xFFFF);
    user = connectionData.value(2);
    password = connectionData.value(3);
    connection->setHost(host);
    // Cancelled before it started: not even a connection.
    if (!cancelRequested) {
        connection->connectToHost(host, port);
        connection->login(user, password);
    }
    beginRun();
}

void CopyFtpToLocal::start(OFtp *f)
{
    if (ownsConnection)
        delete connection;
    connection = f;
    ownsConnection = false;
    remoteDir = normalisedDir(remoteDir);
    localDir = normalisedLocalDir(localDir);
    beginRun();
}

void CopyFtpToLocal::beginRun()
{
    wireConnection();
    writeLogLine(QStringLiteral("</font> Bitte warten, ..."));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 150);

    // A cancel that came while events ran stays in force.
    finished = false;
    overwriteAll = forceOverwrite;
    pauseRequested = false;
    listingSubdirs = false;
    listing = true;
    setCurrentFile(nullptr);
    convertedReturns = 0;
    bytesReceived = 0;
    totalBytes = 0;
    runStarted = true;
    if (cancelRequested) {
        finishStep();
        // Nothing runs on a connection that is gone, so no done() will end the job.
        if (!closeIssued)
            QTimer::singleShot(0, this, [this] { endJob(); });
        return;
    }
    listNext(remoteDir);
}

void CopyFtpToLocal::listNext(const QString &dir)
{
    pathsListed.clear();
    connection->list(dir);
}

void CopyFtpToLocal::wireConnection()
{
    connect(connection, &FtpClient::commandFinished, this, &CopyFtpToLocal::ftp_commandFinished);
    connect(connection, &FtpClient::listInfo, this, &CopyFtpToLocal::ftp_listInfo);
    connect(connection, &FtpClient::done, this, &CopyFtpToLocal::ftp_done);
    connect(connection, &FtpClient::readyRead, this, &CopyFtpToLocal::getData);
}

void CopyFtpToLocal::setProgressBars(OProgressBars *p)
{
    totalBar = p->totalBar;
    prepareBar(totalBar);
    fileBar = p->fileBar;
    prepareBar(fileBar);
    remainingDisplay = p->remainingDisplay;
    if (remainingDisplay)
        setBackground(remainingDisplay, takenDisplayColor);
    cancelButton = p->cancelButton;
    if (cancelButton) {
        cancelButton->setText(QStringLiteral("Abbrechen"));
        connect(cancelButton, &QPushButton::clicked, this, &CopyFtpToLocal::cancel);
    }
}

void CopyFtpToLocal::forceOverwriteAll()
{
    forceOverwrite = true;
}

void CopyFtpToLocal::setJobIndex(int index)
{
    jobIndex = index;
}

void CopyFtpToLocal::setTransferMode(QString mode)
{
    transferMode = std::move(mode);
}

void CopyFtpToLocal::setMaxFileSize(qint64 bytes)
{
    maxFileSize = qMax<qint64>(0, bytes);
}

void CopyFtpToLocal::setFilesOnly(bool only)
{
    filesOnly = only;
}

void CopyFtpToLocal::setLastModified(QString path, QDateTime when)
{
    if (!when.isValid())
        return;
    const QTime time = when.time();
    const QDateTime wholeSeconds(when.date(), QTime(time.hour(), time.minute(), time.second()), Qt::LocalTime);
    // UTIME_OMIT keeps the access time exactly as it is.
    struct timespec times[2] = {};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time_t(wholeSeconds.toSecsSinceEpoch());
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
}

void CopyFtpToLocal::stopContinue()
{
    pauseRequested = true;
}

void CopyFtpToLocal::cancel()
{
    if (!finished)
        incomplete = true;
    cancelRequested = true;
    writeResultLine(QStringLiteral("</font><font color=#FF0000> Download manuell abgebrochen</font>"));
    if (currentFile) {
        discard(currentFile);
        QFileInfo fi(currentFile->fileName());
        emitFileDownloaded(fi.fileName(), fi);
    }
    emit downloadCanceled();
    // Ending already, or the open question's answer is read next and sees
    // the cancel.
    if (finished || asking)
        return;
    stopRunning();
}

void CopyFtpToLocal::stopRunning()
{
    // Nothing queued starts any more, and a running LIST or RETR is stopped
    // on the server (ABOR).
    connection->abort();
    // Before the run has started, start() takes it from here.
    if (!runStarted)
        return;
    // A running command reports its end, and the job closes the connection
    // then; with none running, nothing would.
    if (connection->currentId() == 0)
        finishStep();
}

void CopyFtpToLocal::ftp_listInfo(const UrlInfo &uI)
{
    if (!runStarted || cancelRequested || !listing || listingCut)
        return;
    if (entriesListed == maxListedEntries) {
        stopListing();
        return;
    }
    ++entriesListed;
    if (!listingSubdirs && !wantedNames.contains(uI.name()))
        return;
    const QString path = listingSubdirs ? dirsToList.first() + QLatin1Char('/') + uI.name() : uI.name();
    // A server may list a name again and again: it counts once.
    if (pathsListed.contains(path))
        return;
    pathsListed.insert(path);
    if (!listingSubdirs)
        wantedFound.insert(path);

    // Inside a fetched folder "." and ".." are no entries of their own, and
    // symlinks are skipped (their listed size is that of the link text).
    // A wanted name that is a link was asked for and does not come.
    const QString name = uI.name();
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    if (uI.isSymLink()) {
        if (!listingSubdirs)
            reportNotFetched(path, QStringLiteral("symbolischer Link"));
        return;
    }
    const QString refused = refusal(path, uI);
    if (!refused.isEmpty()) {
        reportNotFetched(path, refused);
        return;
    }
    if (uI.isDir()) {
        dirsToList.append(path);
        dirsToCreate.append(path);
    } else {
        queueFile(path, uI);
        if (!listingSubdirs)
            showRemaining(totalBytes);
    }
}

// Why the entry at path is not fetched; empty when it is.
QString CopyFtpToLocal::refusal(const QString &path, const UrlInfo &uI) const
{
    if (!isSafeEntryName(uI.name()))
        return QStringLiteral("Name nicht zulässig");
    if ((remoteDir + path).toUtf8().size() > maxRemotePathBytes)
        return QStringLiteral("Pfad länger als %1 Bytes").arg(maxRemotePathBytes);
    if (uI.isDir()) {
        if (path.count(QLatin1Char('/')) >= maxDepth)
            return QStringLiteral("mehr als %1 Ordner tief").arg(maxDepth);
        if (filesOnly && !listingSubdirs)
            return QStringLiteral("Ordner");
        return QString();
    }
    // A size the job's total cannot hold could never be fetched either.
    if (uI.size() < 0 || uI.size() > std::numeric_limits<qint64>::max() - totalBytes)
        return QStringLiteral("Grösse nicht verwendbar");
    if (maxFileSize > 0 && uI.size() > maxFileSize)
        return QStringLiteral("grösser als %1 Bytes").arg(maxFileSize);
    return QString();
}

// Something the job set out to fetch does not come: the run is incomplete,
// and the log says what and why.
void CopyFtpToLocal::reportNotFetched(const QString &path, const QString &reason)
{
    incomplete = true;
    ++notFetchedReported;
    if (notFetchedReported <= maxNotFetchedLines) {
        writeLogLine(QStringLiteral("</font> Nicht geladen: ") + (remoteDir + path).toHtmlEscaped()
                     + QStringLiteral(" (") + reason + QLatin1Char(')'));
    } else if (notFetchedReported == maxNotFetchedLines + 1) {
        writeLogLine(QStringLiteral("</font> Weitere Einträge werden nicht geladen und nicht mehr einzeln gemeldet"));
    }
}

void CopyFtpToLocal::stopListing()
{
    // What was listed is fetched; the rest, unlisted folders included, is not.
    listingCut = true;
    incomplete = true;
    dirsToList.clear();
    dirsToCreate = dirsToCreate.mid(0, foldersListed);
    writeLogLine(QStringLiteral("</font> Auflistung nach %1 Einträgen beendet, der Rest wird nicht geladen")
                     .arg(maxListedEntries));
    connection->abort();
}

void CopyFtpToLocal::queueFile(const QString &path, const UrlInfo &uI)
{
    fileQueue.push_back({path, uI.size(), uI.lastModified()});
    totalBytes += uI.size();
}

void CopyFtpToLocal::ftp_done(bool)
{
    if (!runStarted)
        return;
    if (finished) {
        endJob();
        return;
    }
    if (cancelRequested) {
        finishStep();
        if (!closeIssued)
            endJob();
        return;
    }
    if (listing && !dirsToList.isEmpty()) {
        if (listingSubdirs)
            dirsToList.removeFirst();
        listingSubdirs = true;
        if (!dirsToList.isEmpty()) {
            ++foldersListed;
            listNext(remoteDir + dirsToList.first());
            return;
        }
    }
    if (!listing)
        return;
    endListing();
    // A connection that is gone already (it never got in) is not closed, so
    // no later done() would end the job.
    if (finished && !closeIssued)
        endJob();
}

void CopyFtpToLocal::endListing()
{
    listing = false;
    for (const QString &name : qAsConst(wantedNames)) {
        if (!wantedFound.contains(name))
            incomplete = true;
    }
    if (totalBar)
        totalBar->setMaximum(progressSteps(totalBytes));
    remainingBytes = totalBytes;
    showRemaining(remainingBytes);
    if (connection->state() != FtpClient::Unconnected)
        writeLogLine(QStringLiteral("</font> Gesamtgrösse aller Dateien für Download: ") + QString::number(totalBytes)
                     + QStringLiteral(" Bytes"));

    for (const QString &path : qAsConst(dirsToCreate)) {
        // A receiver may cancel: from then on nothing is created.
        if (cancelRequested)
            break;
        // A folder that is a link here is not entered: its files stay unfetched.
        if (!isLinkFreeFolder(localDir, path)) {
            incomplete = true;
            continue;
        }
        QDir().mkdir(localDir + path);
        QFileInfo fi(localDir + path);
        emitFileDownloaded(fi.fileName(), fi);
    }
    dirsToCreate.clear();

    if (!fileQueue.empty())
        nextFileStep();
    else
        finishStep();
}

void CopyFtpToLocal::nextFileStep()
{
    for (;;) {
        if (cancelRequested) {
            finishStep();
            return;
        }
        if (finished)
            return;
        const bool transferIssued = makeNextFile();
        fileQueue.pop_front();
        if (transferIssued || finished)
            return;
        if (fileQueue.empty()) {
            finishStep();
            return;
        }
    }
}

bool CopyFtpToLocal::makeNextFile()
{
    const QueuedFile &queued = fileQueue.front();
    const QString local = localDir + queued.path;
    if (!isLinkFreeFolder(localDir, queued.path.section(QLatin1Char('/'), 0, -2))) {
        incomplete = true;
        setCurrentFile(nullptr);
        return false;
    }

    if (!overwriteAll && QFileInfo::exists(local)) {
        asking = true;
        const OverwriteQuestion::Answer answer = OverwriteQuestion::ask(local);
        asking = false;
        // Cancelled while the question was open: the file stays as it is.
        if (cancelRequested)
            return false;
        switch (answer) {
        case OverwriteQuestion::Overwrite:
            break;
        case OverwriteQuestion::OverwriteAll:
            overwriteAll = true;
            break;
        case OverwriteQuestion::Skip:
            incomplete = true;
            setCurrentFile(nullptr);
            return false;
        case OverwriteQuestion::Abandon:
            incomplete = true;
            finished = true;
            closeConnection();
            return false;
        }
    }

    auto *file = new WholeFile(local, this);
    if (!file->open(QIODevice::WriteOnly)) {
        incomplete = true;
        delete file;
        setCurrentFile(nullptr);
        return false;
    }
    setCurrentFile(file);

    if (queued.size == 0) {
        if (commitWhole(*file))
            writeLogLine(QStringLiteral("</font> Download der Datei: ") + local.toHtmlEscaped()
                         + QStringLiteral(" abgeschlossen"));
        else
            incomplete = true;
        return false;
    }
    bytesReceived = 0;
    convertedReturns = 0;
    portionEndedInCr = false;
    const int id = connection->get(remoteDir + queued.path);
    fileById.insert(id, file);
    sizeById.insert(id, queued.size);
    dateById.insert(id, queued.date);
    return true;
}

void CopyFtpToLocal::getData()
{
    if (!runStarted)
        return;
    // Read every portion, also the ones no file wants, so nothing piles up in
    // the client's buffer.
    const QByteArray portion = connection->readAll();
    if (cancelRequested)
        return;
    const int id = connection->currentId();
    WholeFile *file = fileById.value(id);
    if (!file)
        return;
    const qint64 size = sizeById.value(id);
    // Past the listed size already: the transfer is being stopped.
    if (bytesReceived > size)
        return;

    if (bytesReceived == 0) {
        QString name = file->fileName();
        name.replace(QLatin1Char('\\'), QLatin1Char('/'));
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1) + QStringLiteral(" (") + QString::number(size)
               + QStringLiteral(" Bytes)");
        writeLogLine(QStringLiteral("</font> Bitte warten, die Datei <font color=#FF0000><nobr>")
                     + name.toHtmlEscaped() + QStringLiteral("</nobr></font> wird heruntergeladen ..."));
    }

    // Progress counts no byte past the listed size, so the display of what
    // is left never goes below 0.
    const qint64 counted = qMin<qint64>(portion.size(), size - bytesReceived);
    bytesReceived += portion.size();
    totalReceived += counted;
    remainingBytes -= counted;
    if (bytesReceived <= size) {
        if (transferMode == QLatin1String("ASCII")) {
            const ConvertedPortion converted = convertLineEnds(portion, portionEndedInCr);
            portionEndedInCr = portion.endsWith('\r');
            convertedReturns += converted.insertedReturns;
            file->write(converted.data);
        } else {
            file->write(portion);
        }
    } else {
        // The file cannot complete any more, and a server that goes on
        // sending would hold the job for ever.
        connection->abort();
    }

    if (fileBar) {
        fileBar->setMaximum(progressSteps(size));
        fileBar->setValue(progressValue(qMin(bytesReceived, size), size));
    }
    if (totalBar)
        totalBar->setValue(progressValue(totalReceived, totalBytes));
    showRemaining(remainingBytes);
}

void CopyFtpToLocal::completeFile(int id)
{
    WholeFile *file = fileById.take(id);
    sizeById.remove(id);
    const QDateTime date = dateById.take(id);
    // A file that cannot be put in place (disk full, rename refused) did not
    // complete and is reported like a short one: not at all.
    if (!commitWhole(*file)) {
        incomplete = true;
        return;
    }

    if (convertedReturns != 0) {
        writeLogLine(QStringLiteral("</font> ") + QString::number(convertedReturns)
                     + QStringLiteral(" Return-Zeichen wurden konvertiert (ASCII-Modus)"));
        convertedReturns = 0;
    }
    writeLogLine(QStringLiteral("</font> Download der Datei: ") + file->fileName().toHtmlEscaped()
                 + QStringLiteral(" abgeschlossen"));

    QString path = file->fileName();
    if (decompress) {
        bool unpackFailed = false;
        path = unpackCompressedFile(path, &unpackFailed);
        if (unpackFailed) {
            // The packed file stays; the plain one did not arrive.
            incomplete = true;
            writeLogLine(QStringLiteral("</font> Entpacken fehlgeschlagen: ") + path.toHtmlEscaped());
        }
    }
    setLastModified(path, date);
    QFileInfo fi(path);
    emitFileDownloaded(path, fi);
    bytesReceived = 0;
}

void CopyFtpToLocal::ftp_commandFinished(int id, bool error)
{
    // A failed connect, login, listing or transfer leaves something wanted
    // behind (also before the run has started); a failed close loses nothing.
    if (error && connection->currentCommand() != FtpClient::Close)
        incomplete = true;
    if (!runStarted)
        return;
    if (!finished && fileBar) {
        fileBar->setValue(fileBar->maximum());
        QTimer::singleShot(1, fileBar, &QProgressBar::reset);
    }
    // A file is complete only when its transfer ended well with exactly the
    // listed number of bytes. Any other end (failed, short, grown, cancelled)
    // leaves the local file as it was.
    if (fileById.contains(id)) {
        if (!error && !cancelRequested && bytesReceived == sizeById.value(id)) {
            completeFile(id);
        } else {
            incomplete = true;
            discard(fileById.take(id));
            sizeById.remove(id);
            dateById.remove(id);
        }
    }
    // Closing now, while the end of the stopped command is reported, keeps
    // the close from being dropped with that failure.
    if (cancelRequested) {
        if (!finished)
            finishStep();
        return;
    }
    if (listing)
        return;
    if (!fileQueue.empty())
        nextFileStep();
    else
        finishStep();
}

void CopyFtpToLocal::finishStep()
{
    showRemaining(0);
    finished = true;
    if (currentFile)
        discard(currentFile);
    closeConnection();
}

void CopyFtpToLocal::endJob()
{
    if (remainingDisplay && remainingDisplay->parentWidget()) {
        setBackground(remainingDisplay, remainingDisplay->parentWidget()->palette().color(QPalette::Window));
        remainingDisplay->repaint();
    }
    if (totalBar) {
        writeResultLine(incomplete ? QStringLiteral("</font><font color=#FF0000> Download unvollständig beendet</font>")
                            : QStringLiteral("</font><font color=#FF0000> Download erfolgreich beendet</font>"));
    }
    emit downloadFinished();
    emit readyForNextJob(jobIndex);
    delete this;
}

void CopyFtpToLocal::closeConnection()
{
    // One close per job: further ones would queue behind it and fail.
    if (closeIssued || connection->state() == FtpClient::Unconnected)
        return;
    closeIssued = true;
    connection->close();
}

void CopyFtpToLocal::setCurrentFile(WholeFile *file)
{
    if (currentFile && currentFile != file) {
        discard(currentFile);
        delete currentFile;
    }
    currentFile = file;
}

void CopyFtpToLocal::showRemaining(qint64 bytes)
{
    if (!remainingDisplay)
        return;
    const QString digits = QString::number(bytes);
    // A display too narrow for the number would show only its last digits.
    if (digits.size() > remainingDisplay->digitCount())
        remainingDisplay->setDigitCount(digits.size());
    remainingDisplay->display(digits);
}

void CopyFtpToLocal::emitFileDownloaded(const QString &pathName, QFileInfo &fi)
{
    emit fileDownloaded(pathName, static_cast<unsigned long>(fi.size()), fi.lastModified());
    emit fileDownloaded(&fi);
}

void CopyFtpToLocal::writeLogLine(const QString &text)
{
    if (!logEdit)
        return;
    // The log is rich text: every text from outside (host, names, paths) is
    // escaped by the callers, so it shows as text and never as markup.
    logEdit->append(QStringLiteral("<font color=#007700>") + host.toHtmlEscaped() + text);
    logEdit->verticalScrollBar()->setValue(logEdit->verticalScrollBar()->maximum());
}

void CopyFtpToLocal::writeResultLine(const QString &text)
{
    if (totalBar)
        writeLogLine(text);
}
