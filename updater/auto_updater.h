#pragma once

#include "HVShadow.h"
#include "UpdaterParams.h"

#include <QMap>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class Downloader;
class QFrame;
class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The updater's window and the update procedure: download the package, unpack
// it, back up what it replaces, move it over the program's folder, roll back
// when not every file could be moved, and start the program again.
class auto_updater : public QWidget
{
    Q_OBJECT

public:
    struct Options
    {
        QString appDir;        // the program's folder; empty: the updater's own
        double timeScale = 1.0; // factor on every pause and timer
        std::function<void(int)> quit; // ends the event loop; empty: QCoreApplication::exit
    };

    // Takes ownership of params.
    explicit auto_updater(UpdaterParams* params, QWidget* parent = nullptr);
    auto_updater(UpdaterParams* params, QWidget* parent, Options options);
    ~auto_updater() override;

    // File operations; paths with "/".
    static void recreateFolder(const QString& folder);
    // No update package comes near this many unpacked bytes; more is a bomb.
    static constexpr qint64 kMaxUnpackedBytes = 1024LL * 1024 * 1024;

    // Unpacks every entry into unzipFolder, streamed to disk with its Unix
    // permission bits (never set-id, never group or other write), and returns
    // their paths there (unzipFolder + "/" + name), in the archive's order. An
    // archive that cannot be read whole, that unpacks to more than maxBytes,
    // or any entry that would land outside unzipFolder or is a link, gives an
    // empty list.
    static QStringList unzipPackage(
        const QString& package, const QString& unzipFolder, qint64 maxBytes = kMaxUnpackedBytes);
    // Copies every program file the package replaces to backupFolder, at the
    // same relative path; backups maps program file to copy. False with a
    // reason when a copy cannot be made or does not match its original.
    static bool backupFiles(const QString& backupFolder, const QString& unzipFolder, const QString& appFolder,
        const QStringList& unpacked, QMap<QString, QString>& backups, QString* error);
    // Moves the files of source over target, folder by folder; every target
    // path a file was moved to is appended to updated, every folder it had to
    // make to createdFolders (parents first).
    static void updateFiles(
        const QString& source, const QString& target, QStringList& updated, QStringList* createdFolders = nullptr);
    // Puts back every backed-up file that was replaced or is missing, and
    // removes the files and folders the update added. False when one of them
    // could not be put back or removed.
    static bool rollbackFiles(const QMap<QString, QString>& backups, const QStringList& updated,
        const QStringList& createdFolders = {});

    QString workFolder() const { return m_workFolder; }

public slots:
    void start();
    void launchApp();
    void on_download_process(qlonglong now, qlonglong total);
    void on_download_finished(int code);
    void on_donwload_error();
    void on_pushButtonMin_clicked();
    void on_pushButtonClose_clicked();

public:
    void showMessage(const QString& message, bool final);
    void delay(int ms);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    int scaled(int ms) const;
    // Stops the transfer and waits for it to end.
    void stopDownload();

    bool m_dragging = false;
    int m_dragX = 0;
    int m_dragY = 0;
    HVShadow m_shadow;

    QFrame* frameMain = nullptr;
    QFrame* groupBoxMenu = nullptr;
    QLabel* labelTitle = nullptr;
    QPushButton* pushButtonMin = nullptr;
    QPushButton* pushButtonClose = nullptr;
    QGroupBox* groupBoxTitle = nullptr;
    QLabel* labelTitleIcon = nullptr;
    QLabel* labelTip = nullptr;
    QGroupBox* groupBoxContent = nullptr;
    QLabel* label = nullptr;
    QProgressBar* progressBar = nullptr;
    QLabel* labelProgressVal = nullptr;

    QString m_packagePath;
    QString m_workFolder;
    QString m_unzipFolder;
    QString m_backupFolder;
    QString m_appDir;
    std::unique_ptr<UpdaterParams> m_params;
    int m_lastPercent = 0;

    Options m_options;
    Downloader* m_downloader = nullptr;
    bool m_finished = false;  // the transfer has ended
    bool m_abandoned = false; // the user closed the window
    bool m_keepBackup = false; // the rollback failed: bak/ holds the only copies
};
