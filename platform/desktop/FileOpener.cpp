#include "FileOpener.h"

#include "HVFileInfo.h"

#include <QDesktopServices>
#include <QFile>

namespace {

FileOpener::DesktopOpener& desktopOpener()
{
    static FileOpener::DesktopOpener opener;
    return opener;
}

// The same rule as the player's: doubled separators and backslashes become
// single "/".
QString normalisePath(QString path)
{
    path.replace(QStringLiteral("\\\\"), QStringLiteral("\\"));
    path.replace(QStringLiteral("//"), QStringLiteral("/"));
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

} // namespace

FileOpener* FileOpener::m_instance = nullptr;

FileOpener::FileOpener(bool deleteAfterOpen, bool mediaEnabled)
    : m_deleteAfterOpen(deleteAfterOpen)
    , m_mediaEnabled(mediaEnabled)
{
    // The status signal crosses threads before any player exists.
    qRegisterMetaType<HvMp3Player::MediaStatus>("HvMp3Player::MediaStatus");
    static bool constructedBefore = false;
    if (!constructedBefore) {
        constructedBefore = true;
        m_instance = this;
    }
}

FileOpener::~FileOpener()
{
    if (m_player)
        m_player->stop();
    m_player.reset();
    if (m_instance == this)
        m_instance = nullptr;
}

FileOpener* FileOpener::instance()
{
    return m_instance;
}

bool FileOpener::isMedia(const QString& path)
{
    return path.endsWith(QLatin1String(".mp3"), Qt::CaseSensitive);
}

void FileOpener::setDesktopOpener(DesktopOpener opener)
{
    desktopOpener() = std::move(opener);
}

void FileOpener::open(const QString& path)
{
    if (!QFile::exists(path))
        return;

    if (m_mediaEnabled && isMedia(path)) {
        if (!m_player) {
            m_player = std::make_unique<HvMp3Player>();
            connect(m_player.get(), &HvMp3Player::mediaStatusChanged, this, &FileOpener::onMediaStatusChanged);
        }
        m_player->play(path);
        return;
    }

    const QUrl url = QUrl::fromLocalFile(normalisePath(path));
    if (desktopOpener())
        desktopOpener()(url);
    else
        QDesktopServices::openUrl(url);
}

void FileOpener::stopMedia()
{
    if (m_player)
        m_player->stop();
}

void FileOpener::on_open_file(void* fileInfo)
{
    if (auto* info = static_cast<HVFileInfo*>(fileInfo)) {
        emit openning(info);
        open(info->local_path);
        emit openned(info);
        delete info;
    }
    if (m_deleteAfterOpen)
        deleteLater();
}

void FileOpener::onMediaStatusChanged(HvMp3Player::MediaStatus status)
{
    emit mediaStatusChanged(status);
}
