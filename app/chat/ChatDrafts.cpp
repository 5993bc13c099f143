#include "ChatDrafts.h"

#include "HvPaths.h"
#include "UserFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QSaveFile>

Q_LOGGING_CATEGORY(lcChatDrafts, "tks")

namespace {

QJsonObject readDrafts(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(file.readAll()).object();
}

bool writeDrafts(const QString& path, const QJsonObject& drafts)
{
    if (drafts.isEmpty())
        return !QFileInfo::exists(path) || QFile::remove(path);
    // The texts are hers alone: the file is made private before it is
    // replaced, and the replacement keeps its mode.
    if (!HvPaths::makePrivateDir(QFileInfo(path).absolutePath()) || !HvPaths::makePrivateFile(path))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(drafts).toJson(QJsonDocument::Compact));
    return file.commit();
}

} // namespace

QString ChatDrafts::filePath(const QString& userId)
{
    if (!isSafePathComponent(userId))
        return QString();
    return HvPaths::path(QStringLiteral("localdb/drafts_%1.json").arg(userId));
}

bool ChatDrafts::keep(const QString& userId, const QHash<QString, QString>& texts)
{
    const QString path = filePath(userId);
    if (path.isEmpty())
        return false;
    QJsonObject drafts = readDrafts(path);
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        drafts.insert(it.key(), it.value());
    if (writeDrafts(path, drafts))
        return true;
    qCWarning(lcChatDrafts) << "unsent texts could not be kept";
    return false;
}

QString ChatDrafts::take(const QString& userId, const QString& sessionId)
{
    const QString path = filePath(userId);
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    QJsonObject drafts = readDrafts(path);
    const QString text = drafts.take(sessionId).toString();
    if (!text.isEmpty() && !writeDrafts(path, drafts))
        qCWarning(lcChatDrafts) << "a restored text stays kept: its file could not be written";
    return text;
}
