#pragma once

#include "HvMp3Player.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class HVFileInfo;

// Opens a local file for the user: MP3 files play in the opener's own player,
// anything else goes to the desktop's default handler.
class FileOpener final : public QObject
{
    Q_OBJECT

public:
    // Hands a local file URL to the desktop; true when it was taken.
    using DesktopOpener = std::function<bool(const QUrl&)>;

    FileOpener(bool deleteAfterOpen, bool mediaEnabled);
    ~FileOpener() override;

    // The first opener constructed, while it lives; null afterwards.
    static FileOpener* instance();
    // True for a path that ends with ".mp3" (case-sensitive).
    static bool isMedia(const QString& path);

    // Replaces how every opener hands files to the desktop; an empty function
    // restores QDesktopServices.
    static void setDesktopOpener(DesktopOpener opener);

    void open(const QString& path);
    void stopMedia();

public slots:
    // Takes an HVFileInfo* and deletes it after opening its local_path.
    void on_open_file(void* fileInfo);
    void onMediaStatusChanged(HvMp3Player::MediaStatus status);

signals:
    void mediaStatusChanged(HvMp3Player::MediaStatus status);
    void openning(HVFileInfo* fileInfo);
    void openned(HVFileInfo* fileInfo);

private:
    bool m_deleteAfterOpen;
    bool m_mediaEnabled;
    std::unique_ptr<HvMp3Player> m_player;

    static FileOpener* m_instance;
};
