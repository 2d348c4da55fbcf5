#pragma once

#include <QDateTime>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <deque>

class OFtp;
class OProgressBars;
class QFileInfo;
class QLCDNumber;
class QProgressBar;
class QPushButton;
class QTextEdit;
class QWidget;
class UrlInfo;
class WholeFile;

// A download job: lists a remote directory and its wanted entries breadth
// first, creates the local tree, fetches the files one after another and then
// deletes itself. Every widget it is given may be null.
class CopyFtpToLocal : public QObject
{
    Q_OBJECT

public:
    CopyFtpToLocal(QStringList connectionData, QString remoteDir, QStringList wantedNames, QString localDir,
                   QTextEdit *log, QProgressBar *totalBar, QProgressBar *fileBar, QPushButton *cancelButton,
                   QPushButton *pauseButton, QLCDNumber *remainingDisplay, QWidget *parent = nullptr,
                   const char *name = nullptr);
    ~CopyFtpToLocal() override;

    // Connects and logs in with the connection data, then runs the job.
    void start();
    // Runs the job on a connection that is logged in already.
    void start(OFtp *f);

    void setProgressBars(OProgressBars *p);
    void forceOverwriteAll();
    void setJobIndex(int index);
    static void setTransferMode(QString mode);
    // A listed file larger than bytes is not fetched, and a transfer that
    // delivers more is stopped; 0 (the default) sets no limit.
    void setMaxFileSize(qint64 bytes);
    // Wanted names that are folders are not entered (default: they are
    // fetched whole).
    void setFilesOnly(bool filesOnly);

    // Gives path the modification time when (whole seconds, local time) and
    // keeps its access time.
    static void setLastModified(QString path, QDateTime when);

    bool decompress = false;
    // "ASCII" converts received LF to CR LF; any other value writes data as received.
    static QString transferMode;

public slots:
    void stopContinue();
    void cancel();

private slots:
    void getData();
    void ftp_commandFinished(int id, bool error);
    void ftp_listInfo(const UrlInfo &uI);
    void ftp_done(bool b);

signals:
    void fileDownloaded(QString pathName, unsigned long size, QDateTime dt);
    void fileDownloaded(QFileInfo *fi);
    void downloadFinished();
    void readyForNextJob(int index);
    void downloadCanceled();

private:
    // A file the listing found, waiting for its transfer.
    struct QueuedFile
    {
        QString path; // relative to remoteDir and localDir
        qint64 size;
        QDateTime date;
    };

    void wireConnection();
    void beginRun();
    void stopRunning();
    QString refusal(const QString &path, const UrlInfo &uI) const;
    void reportNotFetched(const QString &path, const QString &reason);
    void stopListing();
    void listNext(const QString &dir);
    void queueFile(const QString &path, const UrlInfo &uI);
    void endListing();
    void nextFileStep();
    bool makeNextFile();
    void finishStep();
    void completeFile(int id);
    void endJob();
    void closeConnection();
    void setCurrentFile(WholeFile *file);
    void showRemaining(qint64 bytes);
    void emitFileDownloaded(const QString &pathName, QFileInfo &fi);
    void writeLogLine(const QString &text);
    void writeResultLine(const QString &text);

    quint16 port = 0;
    QString remoteDir;
    QString localDir;
    QString host;
    QString user;
    QString password;
    bool listing = false;
    bool listingSubdirs = false;
    bool finished = false;
    bool cancelRequested = false;
    bool pauseRequested = false;
    bool overwriteAll = false;
    bool forceOverwrite = false;
    // Signals that arrive while start() still lets events run belong to the
    // connect and login, not to this run.
    bool runStarted = false;
    bool closeIssued = false;
    bool asking = false; // the overwrite question is open
    bool listingCut = false; // the entry bound stopped the listing
    // Something the job set out to fetch did not arrive: the outcome line
    // says "unvollständig".
    bool incomplete = false;
    QPushButton *cancelButton;
    QPushButton *pauseButton;
    QTextEdit *logEdit;
    QLCDNumber *remainingDisplay;
    QStringList connectionData;
    QStringList wantedNames;
    QSet<QString> wantedFound; // wanted names the top-level listing held
    // Relative paths the running LIST has given so far: each is taken once.
    QSet<QString> pathsListed;
    qint64 entriesListed = 0;
    int foldersListed = 0; // below the top level, LISTs issued
    int notFetchedReported = 0;
    qint64 maxFileSize = 0;
    bool filesOnly = false;
    std::deque<QueuedFile> fileQueue;
    QStringList dirsToCreate;
    QStringList dirsToList;
    // Downloads in progress by command id; each is written beside its target
    // and replaces it only when complete.
    QMap<int, WholeFile *> fileById;
    QMap<int, qint64> sizeById;
    QMap<int, QDateTime> dateById;
    WholeFile *currentFile = nullptr;
    qint64 convertedReturns = 0;
    bool portionEndedInCr = false; // a CR LF may be cut between two portions
    qint64 bytesReceived = 0;
    qint64 totalBytes = 0;
    qint64 totalReceived = 0;
    qint64 remainingBytes = 0;
    QProgressBar *fileBar;
    QProgressBar *totalBar;
    OFtp *connection;
    bool ownsConnection = true;
    int jobIndex = 0;
};
