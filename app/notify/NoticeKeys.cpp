/*
 * Works out where logos and uploads live, both in object storage and in the local avatar folder,
 * and queues icon downloads from one to the other. For organisations and alliances,
 * requestNoticeIcon builds the same local name as avatarFilePath, so an icon fetched for a notice
 * is found by code that asks for that logo; the two patterns must change together.
 */
#include "NoticeKeys.h"

#include "HVFileInfo.h"
#include "HVOssInterface.h"
#include "PushMessage.h"
#include "UserFiles.h"

#include <QDateTime>
#include <QRandomGenerator>

namespace {

constexpr auto kAvatarSuffix = "@100h_100w.png";

QString avatarFolder()
{
    return getUserFileDir(QStringLiteral("avatar"));
}

QString nowSeconds()
{
    return QString::number(QDateTime::currentSecsSinceEpoch());
}

QString plainFileName(const QString& text)
{
    // Replaces each character outside ASCII letters, digits, underscore and hyphen: "a/b.1"
    // becomes "a_b_1", while "../" becomes "___" and is rejected below. An empty text also gives
    // an empty name.
    QString name;
    for (const QChar c : text) {
        const bool plain = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            || (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || c == QLatin1Char('_') || c == QLatin1Char('-');
        name += plain ? c : QLatin1Char('_');
    }
    // Only underscores left: nothing of the name was usable.
    return name.count(QLatin1Char('_')) == name.size() ? QString() : name;
}

} // namespace

QString avatarFilePath(int kind, int id)
{
    QString word;
    switch (kind) {
    case 0:
        word = QStringLiteral("user");
        break;
    case 1:
    case 4:
        word = QStringLiteral("organize");
        break;
    case 2:
    case 3:
        word = QStringLiteral("union");
        break;
    default:
        break;
    }
    const QString folder = avatarFolder();
    if (folder.isEmpty())
        return QString();
    return folder + QStringLiteral("avatar_%1_%2").arg(word).arg(id) + QLatin1String(kAvatarSuffix);
}

QString ossObjectKey(int kind, int id)
{
    // Logo keys are fixed per id, so a new logo takes the old one's place. Kinds 3 to 5 carry the
    // time in seconds, and 4 and 5 four random digits as well, to keep uploads within one second
    // apart.
    switch (kind) {
    case 0:
        return QStringLiteral("logo/user/%1_logo").arg(id);
    case 1:
        return QStringLiteral("logo/organ/%1_logo").arg(id);
    case 2:
        return QStringLiteral("logo/union/%1_logo").arg(id);
    case 3:
        return QStringLiteral("organ/%1_%2").arg(id).arg(nowSeconds());
    case 4:
        return QStringLiteral("business/%1_%2_%3").arg(id).arg(nowSeconds(), randomDigits(4));
    case 5:
        return QStringLiteral("message/%1_%2_%3").arg(id).arg(nowSeconds(), randomDigits(4));
    case 6:
        return QStringLiteral("logo/carlogo/%1.png").arg(id);
    default:
        return QString();
    }
}

QString randomDigits(int count)
{
    QString digits;
    // A negative count reserves nothing and skips the loop, giving an empty string.
    digits.reserve(qMax(0, count));
    for (int i = 0; i < count; ++i)
        digits += QChar(QLatin1Char('0').unicode() + QRandomGenerator::system()->bounded(10));
    return digits;
}

QString requestNoticeIcon(const PushMessage& push)
{
    const QString id = push.icon.mid(4);
    const QString folder = avatarFolder();
    QString key;
    QString local;
    if (!folder.isEmpty()) {
        if (push.icon.contains(QLatin1String("ORG"))) {
            key = QStringLiteral("logo/organ/%1_logo").arg(id.toInt()) + QLatin1String(kAvatarSuffix);
            local = folder + QStringLiteral("avatar_organize_%1").arg(id.toInt()) + QLatin1String(kAvatarSuffix);
        } else if (push.icon.contains(QLatin1String("UNI"))) {
            key = QStringLiteral("logo/union/%1_logo").arg(id.toInt()) + QLatin1String(kAvatarSuffix);
            local = folder + QStringLiteral("avatar_union_%1").arg(id.toInt()) + QLatin1String(kAvatarSuffix);
        } else if (push.icon.contains(QLatin1String("URL")) && !id.isEmpty()) {
            // The server's seq names the file: reduced to a plain name, it
            // stays inside the folder.
            const QString name = plainFileName(push.seq);
            if (!name.isEmpty()) {
                key = id;
                local = folder + name;
            }
        }
    }
    // Covers a missing folder, an unknown prefix and an unusable file name alike: nothing is
    // queued.
    if (key.isEmpty() || local.isEmpty())
        return QString();
    HVFileInfo info;
    info.setFile(local);
    info.local_path = local;
    info.override = true;
    info.url = key;
    info.key_id = key;
    HVOssInterface::GetInstance()->AddTask(info, TaskDownload, TaskPriorNormal);
    // The download is merely queued at this point, so the returned path may not exist yet.
    return local;
}
