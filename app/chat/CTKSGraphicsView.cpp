#include "CTKSGraphicsView.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QPointer>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTimer>
#include <QtConcurrent>

#include <utility>

#include "CHVChatViewItemObject.h"
#include "CHVChatViewItemTalk.h"
#include "CHVChatViewScene.h"
#include "ChatMessage.h"
#include "ChatNotices.h"
#include "ChatSession.h"
#include "ChatViewItemFactory.h"
#include "EventMessageReceiver.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "IDataPersitenceService.h"
#include "JsLiteral.h"
#include "MsgReadUserWnd.h"
#include "NoticeMessage.h"
#include "PeerText.h"
#include "ReadMessage.h"
#include "SessionData.h"

Q_LOGGING_CATEGORY(lcChatView, "quorvel.chat.view")

namespace {

constexpr auto kFontFamily = "微软雅黑";
constexpr uint kOpenWebScriptEvent = 1006;
constexpr int kTypeImage = 5;
constexpr int kTypeFile = 6;
constexpr int kTypeVoice = 7;
constexpr int kTypeInquiry = 8;
constexpr int kTypeQuote = 9;
constexpr int kTypeOrder = 10;
constexpr int kTypeGoods = 11;
constexpr int kTypeNotice = 12;

IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

QString myId()
{
    HVUser* me = context() ? context()->GetMySelf() : nullptr;
    return me ? me->getID() : QString();
}

QString myBuId()
{
    return SessionData::getUserInfo().buID;
}

void saveMessage(HVMessage* message)
{
    if (IDataPersitenceService* store = HVPlatform::instance()->getDataPersistence())
        store->SaveMessage(message);
}

bool isImageExt(const QString& ext)
{
    static const QStringList kImageExts { "png", "jpg", "jpeg", "bmp", "gif", "ico" };
    return kImageExts.contains(ext.toLower());
}

QString text(const HVMessage* message, const char* key)
{
    return ChatMessage(*message).getBusinessParam(QLatin1String(key)).toString();
}

// Each name of the user's choosing cleaned and isolated, as bubbles show it.
QString displayName(const HVUser* user)
{
    return user ? PeerText::name(user->getNick()) + QLatin1Char('-') + PeerText::name(user->getOrgsName()) : QString();
}

} // namespace

CTKSGraphicsView::CTKSGraphicsView(QWidget* parent)
    : CHVChatView(parent)
    , m_actions(ChatViewActions::programDefaults())
{
    setObjectName(QStringLiteral("CTKSGraphicsView"));
    for (QFont* font : { &m_infoFont, &m_infoHoverFont, &m_titleFont, &m_textFont, &m_textHoverFont, &m_suppleFont,
             &m_quoteFont, &m_inquiryFont, &m_fileFont, &m_orderFont, &m_priceFont, &m_attributeFont,
             &m_attributeHoverFont, &m_detailFont, &m_detailHoverFont, &m_motTitleFont, &m_motFont16, &m_motFont14,
             &m_motFont12, &m_motFontHover12, &m_motFont10 })
        font->setFamily(QString::fromUtf8(kFontFamily));
    for (QFont* font : { &m_infoFont, &m_attributeFont, &m_attributeHoverFont, &m_detailFont, &m_detailHoverFont })
        font->setPixelSize(12);
    m_priceFont.setPixelSize(16);

    const struct
    {
        QColor* colour;
        const char* value;
    } colours[] = {
        { &m_infoMoreColor, "#666666" },
        { &m_infoNormalColor, "#777777" },
        { &m_infoNormalBkColor, "#e1e2e3" },
        { &m_selfTitleColor, "#999999" },
        { &m_othersTitleColor, "#999999" },
        { &m_titleHistorySelfColor, "#57a9e6" },
        { &m_titleHistoryOtherColor, "#eaa057" },
        { &m_textSelfColor, "#ffffff" },
        { &m_textOtherColor, "#222222" },
        { &m_textHistorySelfColor, "#222222" },
        { &m_textHistoryOtherColor, "#222222" },
        { &m_bubbleSelfBorderColor, "#4abdff" },
        { &m_bubbleOtherBorderColor, "#d3dce6" },
        { &m_bubbleSelfBkColor, "#4abdff" },
        { &m_bubbleSelfHoverBkColor, "#20a0ff" },
        { &m_bubbleOtherBkColor, "#ffffff" },
        { &m_bubbleOtherHoverBkColor, "#f2f2f2" },
        { &m_bubbleObjectBkColor, "#ffffff" },
        { &m_bubbleObjectBorderColor, "#d3dce6" },
        { &m_suppleBkColor, "#ffffff" },
        { &m_suppleBorderColor, "#d3dce6" },
        { &m_suppleTextColor, "#222222" },
        { &m_quoteBkColor, "#ff9602" },
        { &m_quoteBorderColor, "#ff9602" },
        { &m_quoteTextColor, "#222222" },
        { &m_inquiryBkColor, "#feda62" },
        { &m_inquiryBorderColor, "#feda62" },
        { &m_inquiryTextColor, "#222222" },
        { &m_fileBkColor, "#ffffff" },
        { &m_fileBorderColor, "#d3dce6" },
        { &m_fileTextColor, "#222222" },
        { &m_orderBkColor, "#feda62" },
        { &m_orderBorderColor, "#feda62" },
        { &m_orderTextColor, "#4c4944" },
        { &m_priceColor, "#222222" },
        { &m_suppleAttributeColor, "#999999" },
        { &m_quoteAttributeColor, "#999999" },
        { &m_inquiryAttributeColor, "#999999" },
        { &m_fileAttributeColor, "#20a0ff" },
        { &m_orderAttributeColor, "#999999" },
        { &m_detailColor, "#20a0ff" },
    };
    for (const auto& c : colours)
        *c.colour = QColor(QLatin1String(c.value));

    player = new HvMp3Player;
    connect(player, &HvMp3Player::mediaStatusChanged, this, &CTKSGraphicsView::OnMediaStatusChanged);
    m_actions.playVoice = [player = QPointer<HvMp3Player>(player)](const QString& path) {
        if (player)
            player->play(path);
    };

    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CTKSGraphicsView::scheduleEarlierPage);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &CTKSGraphicsView::scheduleEarlierPage);

    HVOssInterface* oss = HVOssInterface::GetInstance();
    oss->RegisterEvent(this, "1onUploadProgress(const HVFileInfo&, uint)", RegUploadProcess);
    oss->RegisterEvent(this, "1onUploadFinished(const HVFileInfo&, uint)", RegUploadFinished);
    oss->RegisterEvent(this, "1onDownloadProgress(const HVFileInfo&, uint)", RegDownloadProcess);
    oss->RegisterEvent(this, "1onDownloadFinished(const HVFileInfo&, uint)", RegDownloadFinished);
}

CTKSGraphicsView::~CTKSGraphicsView()
{
    delete player;
    player = nullptr;
    delete readStateWnd;
    // The marks' rows point at their notices.
    const auto marks = std::exchange(gapMarks, {});
    if (!marks.empty())
        removeAllItems();
    items.clear();
}

void CTKSGraphicsView::setSession(HVSession* value)
{
    session = value;
}

HVSession* CTKSGraphicsView::getCurSession() const
{
    if (session)
        return session;
    return sessionId.isEmpty() ? nullptr : ChatSession::findSession(sessionId);
}

QList<HVMessage*> CTKSGraphicsView::sortedMessages() const
{
    HVSession* s = getCurSession();
    return s ? ChatSession::getSortedMessages(s) : QList<HVMessage*>();
}

void CTKSGraphicsView::addMessage(HVMessage* message)
{
    if (!message || items.contains(message->getID()))
        return;
    // One older than the lines placed comes with its page.
    if (earlierLines && message->getTime() < placedFrom)
        return;
    CHVChatViewItem* item = buildItem(message);
    if (!item)
        return;
    // A line from history may be older than lines shown, or of their
    // millisecond: it goes into its place, a live line to the bottom.
    insertItem(item, rowFor(message));
    items.insert(message->getID(), item);
}

CHVChatViewItem* CTKSGraphicsView::buildItem(HVMessage* message)
{
    if (int(message->getType()) == kTypeImage)
        ChatMessage::prepareImage(message);
    CHVChatViewItem* item = createChatViewItem(message);
    if (!item)
        return nullptr;
    const ITEMTYPE kind = item->getItemType();
    if (kind == ITEMTYPE_QUOTE || kind == ITEMTYPE_INQUIRY || kind == ITEMTYPE_ORDER)
        item->setHasUnread(true);
    return item;
}

CHVChatViewItem* CTKSGraphicsView::createItem(const QString& messageId)
{
    // The message may have gone from the session since its row was added.
    HVMessage* message = findMessage(messageId);
    CHVChatViewItem* item = message ? buildItem(message) : nullptr;
    if (item)
        items.insert(messageId, item);
    else
        items.remove(messageId);
    return item;
}

CHVChatViewItem* CTKSGraphicsView::messageItem(const QString& messageId) const
{
    const auto it = items.constFind(messageId);
    if (it == items.cend())
        return nullptr;
    return it.value() ? it.value() : getItem(getScene()->indexOfKey(messageId));
}

void CTKSGraphicsView::clearMessages()
{
    // The marks' notices outlive their rows.
    const auto marks = std::exchange(gapMarks, {});
    removeAllItems();
    items.clear();
    paged = false;
    earlierLines = false;
    placedFrom = 0;
    gapsGiven.clear();
}

void CTKSGraphicsView::updateMessageItem(HVMessage* message)
{
    if (!message)
        return;
    if (CHVChatViewItem* item = items.value(message->getID())) {
        updateChatViewItemTime(item, message);
        updateItem(item);
    }
}

void CTKSGraphicsView::setItemsHasUnread(bool unread)
{
    applyToAllItems([unread](CHVChatViewItem* item) { item->setHasUnread(unread); });
    updateItems();
}

HVMessage* CTKSGraphicsView::findMessage(const QString& messageId) const
{
    HVSession* s = getCurSession();
    return s ? s->getMessage(messageId) : nullptr;
}

void CTKSGraphicsView::setAllCanSelected(bool canSelected, bool withCards)
{
    CHVChatViewScene* scene = getScene();
    applyToAllItems([scene, canSelected, withCards](CHVChatViewItem* item) {
        auto* talk = dynamic_cast<CHVChatViewItemTalk*>(item);
        if (!talk || (!withCards && dynamic_cast<CHVChatViewItemObject*>(talk)))
            return;
        talk->setCanSelected(canSelected);
        if (!canSelected) {
            talk->setIsSelected(false);
            scene->ItemSelectMap()[item] = false;
        }
    });
}

QStringList CTKSGraphicsView::getSelectedMsgIds() const
{
    QStringList ids;
    CHVChatViewScene* scene = getScene();
    const QHash<QGraphicsItem*, bool>& selected = scene->ItemSelectMap();
    // Only built bubbles can have been chosen.
    for (QGraphicsItem* graphicsItem : scene->getBuiltItems()) {
        auto* item = dynamic_cast<CHVChatViewItem*>(graphicsItem);
        if (item && selected.value(graphicsItem, false))
            ids << item->getMsgID();
    }
    return ids;
}

// Transfers

HVMessage* CTKSGraphicsView::transferMessage(const HVFileInfo& file) const
{
    return file.msg_id.isEmpty() ? nullptr : findMessage(file.msg_id);
}

void CTKSGraphicsView::onUploadProgress(const HVFileInfo& file, uint progress)
{
    if (HVMessage* message = transferMessage(file)) {
        ChatMessage(*message).setFileProgress(progress);
        updateMessageItem(message);
    }
}

void CTKSGraphicsView::onDownloadProgress(const HVFileInfo& file, uint progress)
{
    onUploadProgress(file, progress);
}

void CTKSGraphicsView::onDownloadFinished(const HVFileInfo& file, uint)
{
    HVMessage* message = transferMessage(file);
    if (!message)
        return;
    ChatMessage::updateFileState(message);
    saveMessage(message);
    updateMessageItem(message);
}

void CTKSGraphicsView::onUploadFinished(const HVFileInfo& file, uint ret)
{
    HVMessage* message = transferMessage(file);
    if (!message)
        return;
    if (ret == 200) {
        // Still sending: the message itself goes out now, and its
        // acknowledgement marks it sent.
        ChatMessage(*message).setFileState(ChatMessage::FileUploaded);
        saveMessage(message);
    } else {
        ChatMessage(*message).setFileState(ChatMessage::FileUploadFailed);
        message->setSendStatus(HVMessage::SendFailed);
        if (context())
            context()->OnUpdateMessage(*message);
    }
    updateMessageItem(message);
}

// Voice

void CTKSGraphicsView::playVoice(const QString& messageId)
{
    HVMessage* message = getCurSession() ? findMessage(messageId) : nullptr;
    if (!message) {
        currentVoice = nullptr;
        return;
    }
    ChatMessage voice(*message);
    if (voice.getAudioState() == 0) {
        voice.setAudioState(1);
        if (context())
            context()->OnUpdateMessage(*message);
    }
    switch (voice.getFileState()) {
    case ChatMessage::FileNone:
        m_actions.downloadAttachment(message);
        break;
    case ChatMessage::FileDownloading:
        m_actions.inform(this, QStringLiteral("播放语音"), QStringLiteral("语音加载中请稍后..."));
        break;
    case ChatMessage::FilePresent:
        // The player stops the clip that was playing without reporting
        // its end, so that bubble goes back to idle here.
        if (HVMessage* previous = currentVoice ? findMessage(currentVoiceId) : nullptr; previous && previous != message) {
            ChatMessage(*previous).setAudioState(1);
            updateMessageItem(previous);
        }
        voice.setAudioState(2);
        m_actions.playVoice(voice.getLocalPath());
        break;
    default:
        break;
    }
    currentVoice = message;
    currentVoiceId = message->getID();
    updateMessageItem(message);
}

void CTKSGraphicsView::OnMediaStatusChanged(HvMp3Player::MediaStatus status)
{
    // A clip that cannot be played ends as well; the bubble must not stay "playing".
    if (status != HvMp3Player::EndOfMedia && status != HvMp3Player::InvalidMedia)
        return;
    // Looked up again: the message may have gone with its session meanwhile.
    HVMessage* voice = currentVoice ? findMessage(currentVoiceId) : nullptr;
    if (!voice)
        return;
    ChatMessage(*voice).setAudioState(1);
    updateMessageItem(voice);
}

// Item actions

void CTKSGraphicsView::OnItemNotify(int code, CHVChatViewItem* item)
{
    if (!item)
        return;
    const QString messageId = item->getMsgID();
    HVSession* viewSession = getCurSession();
    HVMessage* message = viewSession ? viewSession->getMessage(messageId) : nullptr;

    switch (code) {
    case 21:
    case 22:
    case 23:
    case 24:
        if (code == 21)
            applyJoin(messageId);
        else if (code == 22)
            agreeJoin(messageId);
        else if (code == 23)
            joinDirectly(messageId);
        else
            acceptStick(messageId);
        item->cancelEvent(uint(code));
        updateItems();
        return;
    default:
        break;
    }
    if (!message)
        return;

    switch (code) {
    case 3: {
        const QString sender = message->getSenderId();
        if (sender == myBuId() || sender == myId())
            return;
        HVSession* own = ChatSession::findSession(message->getSessionId());
        m_actions.openPrivateChat(sender, myBuId(), own ? ChatSession(own).getUnionId() : QString(), true);
        break;
    }
    case 5:
        openFileMessage(message);
        break;
    case 6:
        ChatMessage::updateFileState(message);
        if (isImageExt(ChatMessage(*message).getExt()))
            showImageViewer(message);
        else
            openFileMessage(message);
        break;
    case 7:
        showImageViewer(message);
        break;
    case 8:
        playVoice(messageId);
        break;
    case 10:
        resend(item, message);
        break;
    case 11:
        if (heldSending.contains(messageId)) {
            // Not sent yet: the clock starts when it goes out.
            if (auto* talk = dynamic_cast<CHVChatViewItemTalk*>(item))
                talk->restartSending();
            break;
        }
        if (message->getSendStatus() != HVMessage::Sent) {
            message->setSendStatus(HVMessage::SendFailed);
            if (context())
                context()->OnUpdateMessage(*message);
        }
        break;
    case 12:
        m_actions.collect(this, sessionId, messageId);
        break;
    case 13:
        forward(messageId);
        break;
    case 14: {
        const QString buId = text(message, "buId");
        if (!buId.isEmpty() && m_actions.findUser(buId))
            m_actions.openPrivateChat(buId, myBuId(), QString(), true);
        break;
    }
    case 15:
        m_actions.showPack(this, text(message, "linkTitle"), text(message, "roomId"), text(message, "text"));
        break;
    case 17:
        saveAs(message);
        break;
    case 18:
        if (auto* talk = dynamic_cast<CHVChatViewItemTalk*>(item))
            talk->toggleChecked();
        break;
    case 19:
        showReadState(item);
        break;
    case 4:
    case 16:
        openMessageItem(viewSession, message);
        break;
    default:
        break;
    }
}

void CTKSGraphicsView::openFileMessage(HVMessage* message)
{
    switch (ChatMessage(*message).getFileState()) {
    case ChatMessage::FilePresent: {
        const QString path = ChatMessage(*message).getLocalPath();
        if (m_actions.openFile(path))
            break;
        // Nothing opened it (no program for the type, or the file is gone): say so.
        const QFileInfo file(path);
        m_actions.inform(this, QStringLiteral("查看"),
            file.exists() ? QStringLiteral("没有可以打开此文件的程序。\n文件保存在：%1")
                                .arg(QDir::toNativeSeparators(file.absolutePath()))
                          : QStringLiteral("文件不存在，可能已被移动或删除。"));
        break;
    }
    case ChatMessage::FileDownloading:
        break;
    default:
        m_actions.downloadAttachment(message);
        break;
    }
}

void CTKSGraphicsView::showImageViewer(HVMessage* message)
{
    QList<HVMessage*> images;
    for (HVMessage* m : sortedMessages()) {
        if (int(m->getType()) == kTypeImage
            || (int(m->getType()) == kTypeFile && isImageExt(ChatMessage(*m).getExt())))
            images << m;
    }
    m_actions.showImages(images, qMax(0, images.indexOf(message)));
}

void CTKSGraphicsView::resend(CHVChatViewItem* item, HVMessage* message)
{
    if (auto* talk = dynamic_cast<CHVChatViewItemTalk*>(item))
        talk->restartSending();
    message->setSendStatus(HVMessage::Sending);
    // Sent now: it comes after the lines already there, as the peers see it,
    // here and in the store.
    message->setTime(HVUtils::getCurrentTimestamp());
    if (context())
        context()->OnUpdateMessage(*message);
    const int type = int(message->getType());
    if (type == kTypeImage || type == kTypeFile || type == kTypeVoice)
        m_actions.startUpload(message);
    else
        m_actions.sendMessage(sessionId.isEmpty() ? message->getSessionId() : sessionId, *message);
    updateMessageItem(message);
    // Moved once the press that asked for it is over: the bubble is still
    // handling it.
    QPointer<CTKSGraphicsView> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, id = message->getID()] {
            if (self)
                self->moveToItsTime(id);
        },
        Qt::QueuedConnection);
}

void CTKSGraphicsView::moveToItsTime(const QString& messageId)
{
    HVMessage* message = findMessage(messageId);
    CHVChatViewItem* shown = message ? messageItem(messageId) : nullptr;
    if (!shown)
        return;
    removeItem(shown);
    items.remove(messageId);
    addMessage(message);
    scrollToBottom();
}

void CTKSGraphicsView::holdSending(const QString& messageId)
{
    heldSending.insert(messageId);
}

void CTKSGraphicsView::releaseSending(const QString& messageId)
{
    if (!heldSending.remove(messageId))
        return;
    if (auto* talk = dynamic_cast<CHVChatViewItemTalk*>(items.value(messageId)))
        talk->restartSending();
}

void CTKSGraphicsView::forward(const QString& messageId)
{
    HVSession* own = ChatSession::getSession(sessionId);
    bool numeric = false;
    int unionId = own ? ChatSession(own).getUnionId().toInt(&numeric) : 0;
    if (!numeric)
        unionId = 0;
    const QList<SelectTarget> targets = m_actions.chooseForwardTargets(this, unionId);
    const QString me = myBuId();
    for (const SelectTarget& target : targets) {
        QString targetId;
        if (target.kind == 2) {
            if (ChatSession::getSession(target.roomId))
                targetId = target.roomId;
        } else {
            HVUser* user = m_actions.findUser(target.buId);
            if (user)
                targetId = m_actions.openPrivateChat(
                    user->getID(), me, target.kind == 1 ? QString::number(target.grpId) : QString(), false);
        }
        if (targetId.isEmpty())
            continue;
        HVMessage* original = findMessage(messageId);
        if (!original)
            continue;
        m_actions.sendMessage(targetId, ChatMessage::forwardCopy(*original, me, targetId));
    }
}

void CTKSGraphicsView::saveAs(HVMessage* message)
{
    const QString title = QStringLiteral("另存为");
    const int type = int(message->getType());
    if (type != kTypeImage && type != kTypeFile) {
        m_actions.inform(this, title, QStringLiteral("只能保存文件或图片"));
        return;
    }
    ChatMessage file(*message);
    const QString ext = file.getExt();
    // Only the name of the peer's file, as the bubble shows it: its folders
    // and hidden characters never reach the suggestion.
    const QString name = QFileInfo(PeerText::cleaned(text(message, "name"))).fileName();
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString target = m_actions.askSavePath(
        this, desktop + QLatin1Char('/') + name, QStringLiteral("%1文件(*.%1)").arg(ext));
    if (target.isEmpty())
        return;
    const int state = file.getFileState();
    if (state == ChatMessage::FileDownloading) {
        m_actions.inform(this, title, QStringLiteral("文件下载中请稍后..."));
        return;
    }
    if (!ChatMessage::hasLocalFile(message)) {
        m_actions.downloadAttachment(message);
        m_actions.inform(this, title, QStringLiteral("文件下载中请稍后..."));
        return;
    }
    const QString source = ChatMessage(*message).getLocalPath();
    bool saved = QFileInfo(source).canonicalFilePath() == QFileInfo(target).canonicalFilePath();
    if (!saved) {
        // The save dialog had the user confirm replacing an existing file.
        if (QFile::exists(target))
            QFile::remove(target);
        saved = QFile::copy(source, target);
    }
    if (!saved)
        qCWarning(lcChatView) << "saving a received file failed";
    m_actions.inform(this, title, saved ? QStringLiteral("保存完毕！") : QStringLiteral("保存失败，请检查保存位置"));
}

void CTKSGraphicsView::showReadState(CHVChatViewItem* item)
{
    if (!readStateWnd)
        readStateWnd = new MsgReadUserWnd(sessionId, nullptr);
    readStateWnd->showReadState(item->getMsgID());
    // The bubble, not the whole row: the row spans the view's width and the title line.
    const QRectF bubble = item->mapRectToScene(item->getContentRect());
    const QPoint inView = mapFromScene(QPointF(bubble.right() - readStateWnd->width(), bubble.bottom()));
    readStateWnd->move(viewport()->mapToGlobal(inView));
    readStateWnd->show();
}

void CTKSGraphicsView::clearNoticeLink(HVMessage* notice)
{
    if (!notice)
        return;
    setMessageLinkText(notice, QString());
    saveMessage(notice);
    updateMessageItem(notice);
}

void CTKSGraphicsView::applyJoin(const QString& messageId)
{
    if (!getCurSession())
        return;
    const QString roomId = sessionId;
    const QString me = myId();
    auto apply = m_actions.applyJoinRoom;
    QPointer<CTKSGraphicsView> self(this);
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [self, watcher, messageId] {
        watcher->deleteLater();
        if (self && watcher->result())
            self->clearNoticeLink(self->findMessage(messageId));
    });
    watcher->setFuture(QtConcurrent::run([apply, me, roomId] { return apply(me, roomId); }));
}

void CTKSGraphicsView::agreeJoin(const QString& messageId)
{
    HVSession* viewSession = getCurSession();
    HVMessage* application = viewSession ? viewSession->getMessage(messageId) : nullptr;
    if (!application)
        return;
    const QString roomId = sessionId.isEmpty() ? viewSession->getID() : sessionId;
    const QString applicant = application->getSenderId();
    HVUser* me = context() ? context()->GetMySelf() : nullptr;
    NoticeMessage notice;
    notice.setID(roomId + QLatin1Char('_') + HVUtils::createObjGuid());
    notice.setSenderId(myId());
    notice.setSessionId(roomId);
    notice.setSubtype(0);
    notice.setBusinessType(QStringLiteral("muc_addmember"));
    notice.setText(displayName(me) + QStringLiteral(" 同意 ") + displayName(m_actions.findUser(applicant))
        + QStringLiteral(" 加入聊天"));

    // Members change and the notice goes out only once the server agreed.
    auto agree = m_actions.agreeJoinRoom;
    QPointer<CTKSGraphicsView> self(this);
    auto* watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcher<bool>::finished, this, [self, watcher, messageId, roomId, applicant, notice] {
        watcher->deleteLater();
        if (!self || !watcher->result())
            return;
        if (HVSession* room = ChatSession::findSession(roomId))
            room->addUser(applicant);
        else if (self->session && self->session->getID() == roomId)
            self->session->addUser(applicant);
        self->m_actions.addRoomMember(roomId, applicant);
        const auto send = self->m_actions.sendMessage;
        QTimer::singleShot(self->m_actions.agreeNoticeDelayMs, self, [send, roomId, notice] { send(roomId, notice); });
        self->clearNoticeLink(self->findMessage(messageId));
    });
    watcher->setFuture(QtConcurrent::run([agree, applicant, roomId] { return agree(applicant, roomId); }));
}

void CTKSGraphicsView::joinDirectly(const QString& messageId)
{
    if (!getCurSession())
        return;
    HVMessage* notice = ChatSession::findMessage(sessionId, messageId);
    if (!notice)
        return;
    clearNoticeLink(notice);
    m_actions.joinRoom(sessionId);
}

void CTKSGraphicsView::acceptStick(const QString& messageId)
{
    HVMessage* notice = findMessage(messageId);
    if (!notice)
        return;
    clearNoticeLink(notice);
    emit sgChatStick(true);
}

void CTKSGraphicsView::openMessageItem(HVSession* viewSession, HVMessage* message)
{
    if (!message)
        return;
    const ChatMessage card(*message);
    const QString linkId = text(message, "linkId");
    const int type = int(message->getType());
    auto sendScript = [](const QString& script) {
        HVEventMessage event;
        event.setInfoString(script);
        EventMessageReceiver::instance()->sendEvent(kOpenWebScriptEvent, event);
    };

    if (type == kTypeGoods) {
        sendScript(QStringLiteral("window.jsBundle.openPhpUrl('kmw_detail',{organid:%1,goodsid:%2,price:%3,tabKey:%4,"
                                  "type:'1'})")
                       .arg(jsStringLiteral(text(message, "linkOrganId")), jsStringLiteral(linkId),
                           jsStringLiteral(text(message, "linkPrice")), jsStringLiteral(linkId)));
        return;
    }

    QString kind;
    QJsonObject param;
    if (type == kTypeInquiry) {
        kind = QStringLiteral("inq");
        param.insert(QStringLiteral("inqUniqSN"), linkId);
    } else if (type == kTypeQuote) {
        kind = QStringLiteral("quo");
        param.insert(QStringLiteral("quoUniqSN"), linkId);
    } else if (type == kTypeOrder) {
        kind = QStringLiteral("order");
        param.insert(QStringLiteral("orderuniqsn"), linkId);
    } else if (type == kTypeNotice && card.getBusinessType() == QLatin1String("noticeInquiry")) {
        kind = QStringLiteral("inq");
        param.insert(QStringLiteral("inqUniqSN"), card.getLinkNo());
    }
    param.insert(QStringLiteral("from"), QStringLiteral("chat"));
    param.insert(QStringLiteral("isHCTUser"), SessionData::isHctRoot() ? QStringLiteral("1") : QStringLiteral("0"));
    param.insert(QStringLiteral("proSaleID"), text(message, "proSaleID"));

    QJsonObject request;
    request.insert(QStringLiteral("type"), kind);
    request.insert(QStringLiteral("channel"), QStringLiteral("jzt"));
    request.insert(QStringLiteral("roomId"), message->getSessionId());
    request.insert(QStringLiteral("uniqSn"), linkId);
    if (type == kTypeInquiry)
        request.insert(QStringLiteral("isParts"), text(message, "isParts"));
    request.insert(QStringLiteral("param"), param);
    const QString json = QString::fromUtf8(QJsonDocument(request).toJson(QJsonDocument::Compact));
    sendScript(QStringLiteral("window.jsBundle.openBusiness(%1)").arg(jsStringLiteral(json)));

    const QString me = myId();
    if (type == kTypeNotice || !viewSession || viewSession->getID() != message->getSessionId()
        || message->getSenderId() == me || !ChatMessage::isRoommate(message, me) || ChatMessage::isReadBy(message, me))
        return;
    ReadMessage receipt;
    receipt.setID(HVUtils::createObjGuid());
    receipt.setContentParam(QStringLiteral("roomId"), message->getSessionId());
    receipt.setContentParam(QStringLiteral("msgKey"), message->getID());
    receipt.setSessionId(message->getSessionId());
    m_actions.sendMessage(message->getSessionId(), receipt);
}
