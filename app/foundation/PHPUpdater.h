#pragma once

#include <QMutex>
#include <QObject>
#include <QString>
#include <QWaitCondition>

#include <atomic>

// Keeps the web content under "static/" current while the client runs: asks
// for a newer package every five minutes, downloads and unpacks it, backs up
// the files it replaces, moves the new ones in and records the version in
// "static/version.txt". A failed installation puts the backups back. A
// package is installed only when it matches the digest the version reply
// gives, or, without one, when it came over https from the object store's
// configured bucket; otherwise the installed pages stay.
class PHPUpdater : public QObject
{
    Q_OBJECT

public:
    // Pauses of the loop; tests shorten them.
    struct Timing
    {
        int installDelayMs = 3000;
        int retryPauseMs = 10000;
        int pollStepMs = 300;
        int pollSteps = 1001;
    };

    PHPUpdater();
    ~PHPUpdater() override;

    // Runs the loop once on the global thread pool and returns at once.
    void start();
    // The update loop; returns once the application closes down.
    void run();

    // In: the installed version. On an available update: true, with the new
    // version, the package's object key and whether a restart is needed.
    virtual bool checkUpdate(QString& version, QString& url, bool* restartNeeded);

    // Unpacks and installs the downloaded package of the current attempt.
    void installPackage();

    void setTiming(const Timing& timing);
    // Ends the loop at its next pause (the application's aboutToQuit does too).
    void requestStop();
    bool isStopping() const;

    static QString versionFilePath();
    // Whether url (an object key or an address) comes over https from the
    // configured bucket of the store at endpoint.
    static bool comesOverHttpsFromStore(const QString& url, const QString& endpoint, const QString& bucket);

signals:
    void updateFinish(bool restartNeeded);

protected:
    // A digest ("md5" or "sha256" and its hex value) the package must match;
    // set by checkUpdate when the version reply carries one.
    void setPackageDigest(const QString& algorithm, const QString& hex);

private:
    // Sleeps up to ms; false when the loop is to end.
    bool pause(int ms);
    bool packageMatchesDigest() const;
    // Without a digest, a package is page code that nothing vouches for but
    // its transfer: only one over https from the store's own bucket.
    bool comesOverHttpsFromStore(const QString& url) const;
    void runOnce();

    QString m_packagePath;
    QString m_workFolder;
    QString m_unzipFolder;
    QString m_backupFolder;
    QString m_newVersion;
    QString m_digestAlgorithm;
    QString m_digest;
    bool m_restartNeeded = false;
    Timing m_timing;

    std::atomic<bool> m_stop { false };
    mutable QMutex m_pauseLock;
    QWaitCondition m_wake;
};
