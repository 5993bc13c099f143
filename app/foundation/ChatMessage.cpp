#include "ChatMessage.h"

#include "AppConstants.h"
#include "DesktopTools.h"
#include "HVFileInfo.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"

#include <QFileInfo>
#include <QLoggingCategory>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>
#include <QUrl>

namespace {

Q_LOGGING_CATEGORY(lcChatMessage, "chatmessage")

QString contentGroup()
{
    return QString::fromLatin1(ChatMessage::kContentGroup);
}

QString localGroup()
{
    return QString::fromLatin1(ChatMessage::kLocalGroup);
}

QStringList splitIds(const QString& list)
{
    return list.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

bool listContains(const QString& list, const QString& id)
{
    return (QLatin1Char(',') + list + QLatin1Char(',')).contains(QLatin1Char(',') + id + QLatin1Char(','));
}

QString myId()
{
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    return me ? me->getID() : QString();
}

bool isNonEmptyFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// Fills an empty local path from the object key; false when the key is
// refused.
bool fillLocalPath(ChatMessage& m)
{
    if (!m.getLocalPath().isEmpty() || m.getUrl().isEmpty())
        return true;
    const QString path = ChatMessage::cachePathOf(m.getUrl());
    if (path.isEmpty())
        return false;
    m.setLocalPath(path);
    return true;
}

void applyTask(ChatMessage& m, const QString& key)
{
    const auto task = HVOssInterface::GetInstance()->getTaskItem(key);
    m.setFileState(task ? ChatMessage::FileDownloading : ChatMessage::FileNone);
    m.setFileProgress(task ? static_cast<uint>(task->progress.load()) : 0);
}

} // namespace

ChatMessage::ChatMessage() = default;

ChatMessage::ChatMessage(const HVMessage& message)
    : HVMessage(message)
{
}

QVariant ChatMessage::getBusinessParam(const QString& key) const
{
    if (containsExtendParam(key, contentGroup()))
        return getExtendParam(key, contentGroup());
    if (containsExtendParam(key, localGroup()))
        return getExtendParam(key, localGroup());
    return getExtendParam(key, contentGroup());
}

void ChatMessage::setContentParam(QString key, const QVariant& value)
{
    key = key.trimmed();
    if (key.startsWith(contentGroup()))
        setExtendParam(key, value, QString());
    else
        setExtendParam(key, value, contentGroup());
}

QVariant ChatMessage::getLocalParam(const QString& key) const
{
    return getExtendParam(key, localGroup());
}

void ChatMessage::setLocalParam(const QString& key, const QVariant& value)
{
    setExtendParam(key, value, localGroup());
}

QString ChatMessage::getText() const
{
    return getBusinessParam(QStringLiteral("text")).toString();
}

void ChatMessage::setText(const QString& text)
{
    setContentParam(QStringLiteral("text"), text);
}

const QStringList& ChatMessage::subtypeNames()
{
    static const QStringList names
        = { QStringLiteral("all"), QStringLiteral("own"), QStringLiteral("other"), QStringLiteral("none") };
    return names;
}

ChatMessage ChatMessage::forwardCopy(const HVMessage& original, const QString& myId, const QString& sessionId)
{
    ChatMessage copy;
    // Assignment gives the copy a table of its own.
    static_cast<HVMessage&>(copy) = original;
    copy.setID(myId + QLatin1Char('_') + HVUtils::createObjGuid());
    copy.setSessionId(sessionId);
    copy.setSenderId(myId);
    copy.setTime(HVUtils::getCurrentTimestamp());
    copy.setSendStatus(HVMessage::Sending);
    // Kept, the writer's fields would draw the copy under her name and
    // avatar on the forwarder's own side, also once read back; in the
    // content they would go out with the copy and lend her name to the
    // forwarder's line on every reader's side.
    QSet<QString> writer;
    for (const char* key : { "nick", "userId", "organName", "organId", "organAbbr" }) {
        copy.setLocalParam(QLatin1String(key), QString());
        writer.insert(QString::fromLatin1(kContentGroup) + QLatin1Char('_') + QLatin1String(key));
    }
    copy.dropParams(writer);
    for (const char* key : { "unionId", "unionName" }) {
        copy.setLocalParam(QLatin1String(key), QString());
        if (copy.containsExtendParam(QLatin1String(key), contentGroup()))
            copy.setContentParam(QLatin1String(key), QString());
    }
    copy.setRoommates(QString());
    copy.setReadmates(QString());
    return copy;
}

void ChatMessage::dropParams(const QSet<QString>& keys)
{
    const ParamTable all = snapshot();
    bool found = false;
    for (auto it = all.cbegin(); it != all.cend() && !found; ++it)
        found = keys.contains(it.key());
    if (!found)
        return;
    clearParams();
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        if (!keys.contains(it.key()))
            setParam(it.key(), it.value());
    }
}

int ChatMessage::getSubtype() const
{
    const QVariant value = getBusinessParam(QStringLiteral("subtype"));
    return value.isValid() ? subtypeNames().indexOf(value.toString()) : -1;
}

void ChatMessage::setSubtype(int index)
{
    if (index >= 0 && index < subtypeNames().size())
        setContentParam(QStringLiteral("subtype"), subtypeNames().at(index));
}

QString ChatMessage::getBusinessType() const
{
    return getBusinessParam(QStringLiteral("businessType")).toString();
}

void ChatMessage::setBusinessType(const QString& type)
{
    setContentParam(QStringLiteral("businessType"), type);
}

QString ChatMessage::getLinkNo() const
{
    return getBusinessParam(QStringLiteral("linkNo")).toString();
}

QString ChatMessage::getMsgKey() const
{
    return getBusinessParam(QStringLiteral("msgKey")).toString();
}

QString ChatMessage::getUrl() const
{
    return getBusinessParam(QStringLiteral("url")).toString();
}

void ChatMessage::setUrl(const QString& url)
{
    setContentParam(QStringLiteral("url"), url);
}

QString ChatMessage::getName() const
{
    return getBusinessParam(QStringLiteral("name")).toString();
}

void ChatMessage::setName(const QString& name)
{
    setContentParam(QStringLiteral("name"), name);
}

qint64 ChatMessage::getSize() const
{
    return getBusinessParam(QStringLiteral("size")).toLongLong();
}

void ChatMessage::setSize(qint64 size)
{
    setContentParam(QStringLiteral("size"), static_cast<qulonglong>(qMax<qint64>(size, 0)));
}

QString ChatMessage::getExt() const
{
    return getBusinessParam(QStringLiteral("ext")).toString();
}

void ChatMessage::setExt(const QString& ext)
{
    setContentParam(QStringLiteral("ext"), ext);
}

void ChatMessage::setPicWidth(uint width)
{
    setContentParam(QStringLiteral("picWidth"), width);
}

void ChatMessage::setPicHeight(uint height)
{
    setContentParam(QStringLiteral("picHeight"), height);
}

QString ChatMessage::getLinkImg() const
{
    return getBusinessParam(QStringLiteral("linkImg")).toString();
}

QString ChatMessage::getUserId() const
{
    return getLocalParam(QStringLiteral("userId")).toString();
}

QString ChatMessage::getLocalPath() const
{
    return getLocalParam(QStringLiteral("localPath")).toString();
}

void ChatMessage::setLocalPath(const QString& path)
{
    setLocalParam(QStringLiteral("localPath"), path);
}

int ChatMessage::getFileState() const
{
    return getLocalParam(QStringLiteral("file_state")).toInt();
}

void ChatMessage::setFileState(int state)
{
    setLocalParam(QStringLiteral("file_state"), state);
}

uint ChatMessage::getFileProgress() const
{
    return getLocalParam(QStringLiteral("file_progress")).toUInt();
}

void ChatMessage::setFileProgress(uint progress)
{
    setLocalParam(QStringLiteral("file_progress"), progress);
}

QString ChatMessage::getThumb1000LocalPath() const
{
    return getLocalParam(QStringLiteral("thumb1000LocalPath")).toString();
}

void ChatMessage::setThumb1000LocalPath(const QString& path)
{
    setLocalParam(QStringLiteral("thumb1000LocalPath"), path);
}

QString ChatMessage::getThumbLocalPath() const
{
    return getLocalParam(QStringLiteral("thumbLocalPath")).toString();
}

void ChatMessage::setThumbLocalPath(const QString& path)
{
    setLocalParam(QStringLiteral("thumbLocalPath"), path);
}

int ChatMessage::getAudioState() const
{
    return getLocalParam(QStringLiteral("audio_state")).toInt();
}

void ChatMessage::setAudioState(int state)
{
    setLocalParam(QStringLiteral("audio_state"), state);
}

bool ChatMessage::isRoommate(const HVMessage* message, const QString& userId)
{
    return message && listContains(message->roommates(), userId);
}

bool ChatMessage::isReadBy(const HVMessage* message, const QString& userId)
{
    return message && listContains(message->readmates(), userId);
}

QStringList ChatMessage::getReadmateList(const HVMessage* message)
{
    return message ? splitIds(message->readmates()) : QStringList();
}

QStringList ChatMessage::getUnreadList(const HVMessage* message)
{
    if (!message)
        return {};
    QStringList unread = splitIds(message->roommates());
    for (const QString& reader : getReadmateList(message))
        unread.removeAll(reader);
    return unread;
}

bool ChatMessage::addReadmate(HVMessage* message, const QString& userId)
{
    if (!message || userId.isEmpty() || isReadBy(message, userId))
        return false;
    QStringList readers = getReadmateList(message);
    readers << userId;
    message->setReadmates(readers.join(QLatin1Char(',')));
    return true;
}

QString ChatMessage::readReceiptText(const HVMessage* message)
{
    if (!message || message->roommates().isEmpty())
        return QString();
    const QString me = myId();
    if (me.isEmpty() || message->getSenderId() != me)
        return QString();
    if (splitIds(message->roommates()).isEmpty())
        return QString();
    // Members who have not read it, each counted once; readers who are not
    // members do not make up for them.
    const QStringList unreadList = getUnreadList(message);
    const QSet<QString> unread(unreadList.cbegin(), unreadList.cend());
    if (unread.isEmpty())
        return QStringLiteral("全部已读");
    return QStringLiteral("%1人未读").arg(unread.size());
}

int ChatMessage::expressionIndex(const HVMessage* message)
{
    if (!message || message->getType() != 2)
        return -1;
    return AppConstants::expressionIndex(ChatMessage(*message).getText());
}

bool ChatMessage::isFileMessage(const HVMessage* message)
{
    if (!message)
        return false;
    const uint type = message->getType();
    return type == 5 || type == 6 || type == 7;
}

bool ChatMessage::isImageFile(const HVMessage* message)
{
    if (!message)
        return false;
    if (message->getType() == 5)
        return true;
    return message->getType() == 6 && fileKindOfExt(ChatMessage(*message).getExt()) == 0;
}

bool ChatMessage::hasLocalFile(HVMessage* message)
{
    if (!message)
        return false;
    ChatMessage m(*message);
    fillLocalPath(m);
    return isNonEmptyFile(m.getLocalPath());
}

void ChatMessage::updateFileState(HVMessage* message)
{
    if (!isFileMessage(message))
        return;
    ChatMessage m(*message);
    fillLocalPath(m);
    const QString localPath = m.getLocalPath();
    if (isNonEmptyFile(localPath)) {
        const QFileInfo info(localPath);
        m.setSize(info.size());
        m.setExt(info.suffix());
        m.setFileState(FilePresent);
    } else {
        applyTask(m, message->getID());
    }
    // An image counts as present as soon as its large thumbnail is.
    if (m.getFileState() == FileDownloading && message->getType() == 5 && !m.getThumb1000LocalPath().isEmpty()) {
        if (isNonEmptyFile(m.getThumb1000LocalPath()))
            m.setFileState(FilePresent);
        else
            applyTask(m, message->getID() + QStringLiteral("_thumbnail1000"));
    }
    if (message->getType() == 7)
        m.setAudioState(isNonEmptyFile(localPath) ? 1 : 0);
}

void ChatMessage::downloadAttachment(HVMessage* message)
{
    if (!message)
        return;
    ChatMessage m(*message);
    HVOssInterface* oss = HVOssInterface::GetInstance();
    if (message->getType() == 11) {
        const QString image = m.getLinkImg();
        if (image.isEmpty())
            return;
        const QString path = cachePathOf(image);
        if (path.isEmpty() || QFileInfo::exists(path))
            return;
        HVFileInfo info;
        info.key_id = message->getID();
        info.msg_id = message->getID();
        info.url = image;
        info.local_path = path;
        oss->AddTask(info, TaskDownload, TaskPriorNormal);
        return;
    }
    if (!isFileMessage(message))
        return;
    updateFileState(message);
    if (hasLocalFile(message))
        return;
    const QString path = cachePathOf(m.getUrl());
    if (path.isEmpty())
        return;
    m.setFileState(FileDownloading);
    HVFileInfo info;
    info.key_id = message->getID();
    info.msg_id = message->getID();
    info.url = m.getUrl();
    info.local_path = path;
    if (m.getLocalPath() != path) {
        m.setLocalPath(path);
        if (IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence())
            store->SaveMessage(message);
    }
    oss->AddTask(info, TaskDownload, message->getType() == 7 ? TaskPriorHigh : TaskPriorNormal);
}

void ChatMessage::startUpload(HVMessage* message)
{
    if (!message)
        return;
    ChatMessage m(*message);
    m.setFileState(FileUploading);
    if (m.getUrl().isEmpty())
        m.setUrl(makeObjectKey(myId(), HVUtils::getCurrentTimestamp(), m.getExt()));
    HVFileInfo info;
    info.setFile(m.getLocalPath());
    info.msg_id = message->getID();
    info.url = m.getUrl();
    HVOssInterface::GetInstance()->AddTask(info, TaskUpload, TaskPriorNormal);
}

void ChatMessage::prepareImage(HVMessage* message)
{
    if (!message)
        return;
    ChatMessage m(*message);
    if (m.getUrl().isEmpty() || !fillLocalPath(m))
        return;
    getMessageImage(message);
}

QString ChatMessage::makeObjectKey(const QString& myId, quint64 msecs, const QString& ext)
{
    // Random digits from the system's generator; those already given out in
    // the same millisecond are drawn again, so two uploads never share a key.
    static QMutex lock;
    static quint64 lastMsecs = 0;
    static QSet<int> taken;
    int digits = 0;
    {
        QMutexLocker locker(&lock);
        if (msecs != lastMsecs) {
            lastMsecs = msecs;
            taken.clear();
        }
        do {
            digits = static_cast<int>(QRandomGenerator::system()->bounded(10000));
        } while (taken.contains(digits) && taken.size() < 10000);
        taken.insert(digits);
    }
    return QStringLiteral("message/%1_%2_%3.%4").arg(myId).arg(msecs).arg(digits, 4, 10, QLatin1Char('0')).arg(ext);
}

bool ChatMessage::isSafeObjectKey(const QString& key)
{
    if (key.isEmpty())
        return false;
    // Checked both as written and as the cache will decode it.
    for (const QString& text : { key, QUrl::fromPercentEncoding(key.toUtf8()) }) {
        if (text.contains(QLatin1Char('\\')) || text.contains(QChar(0)) || text.startsWith(QLatin1Char('/')))
            return false;
        for (const QString& segment : text.split(QLatin1Char('/'))) {
            if (segment == QLatin1String(".."))
                return false;
        }
    }
    return true;
}

QString ChatMessage::cachePathOf(const QString& key)
{
    if (!isSafeObjectKey(key)) {
        qCWarning(lcChatMessage) << "refused object key" << key;
        return QString();
    }
    return HVOssInterface::GetInstance()->getLocalPath(key);
}

int fileKindOfExt(const QString& ext)
{
    if (AppConstants::isDocumentExt(ext))
        return 3;
    if (AppConstants::isImageExt(ext))
        return 0;
    if (AppConstants::isSpreadsheetExt(ext))
        return 4;
    if (AppConstants::isAudioExt(ext) || AppConstants::isVideoExt(ext))
        return 1;
    if (ext.compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0)
        return 6;
    return 5;
}
