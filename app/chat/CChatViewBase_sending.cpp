/*
 * Turns typed text, picked files, expressions and quick replies into messages and passes them to
 * sendMessage, the common exit that gives each its id, sender and status. From there attachments
 * go to the upload queue and the rest straight to the IM service. The picture and file paths test
 * the file first and the connection second, so a bad file is reported even while offline. Button
 * pictures reach sendMessage later, through a callback, once they have been prepared. The request
 * to pin the chat is the exception: it fills in its own id and sender and calls the IM service
 * directly.
 */
#include "CChatViewBase.h"
#include "CChatViewBaseParts.h"

#include "AppConstants.h"
#include "AttachmentSendQueue.h"
#include "CHVMessageBox.h"
#include "CHVRichEdit.h"
#include "CMsgExpression.h"
#include "ChatMessage.h"
#include "FileMessage.h"
#include "HVOssInterface.h"
#include "HVUiHelper.h"
#include "HVUtils.h"
#include "IContextService.h"
#include "IImAccountService.h"
#include "ImageMessage.h"
#include "MsgChatViewForm.h"
#include "NoticeMessage.h"
#include "OutgoingPicture.h"
#include "QuickReplyDlg.h"
#include "QuickReplyItemWidget.h"
#include "SessionData.h"
#include "TextMessage.h"

#include <QFileInfo>
#include <QImageReader>
#include <QLoggingCategory>

// The panel's sending: the input's text and pictures, the picture and file
// buttons with their checks, expressions, quick replies and the request to
// pin the chat.

Q_LOGGING_CATEGORY(lcChatPanel, "tks")

using ChatViewBaseParts::context;
using ChatViewBaseParts::imService;
using ChatViewBaseParts::myId;

namespace {

constexpr int kRefusedPictureTipMs = 8000;

// The owner's id and a fresh GUID joined by an underscore, so two messages of one sender never
// share an id.
QString newMessageId(const QString& owner)
{
    return owner + QLatin1Char('_') + HVUtils::createObjGuid();
}

} // namespace

HVMessage CChatViewBase::makeTextMessage(const QString& text) const
{
    TextMessage message;
    message.setSessionId(m_sessionId);
    message.setText(text);
    return message;
}

// The object key is made first because two things hang on it: the thumbnail's local path is
// derived from it, and it becomes the message's url. Id, sender and status are still unset on
// return; sendMessage fills them in.
HVMessage CChatViewBase::makeInputImageMessage(const QString& path) const
{
    ImageMessage message;
    message.setSessionId(m_sessionId);
    const QFileInfo info(path);
    const QString ext = info.suffix();
    const QString key = ChatMessage::makeObjectKey(myId(), HVUtils::getCurrentTimestamp(), ext);
    QSize size;
    // For a png the copy's suffix is "@170w_170h.png".
    QString thumb = OutgoingPicture::saveSmallerCopy(path, HVOssInterface::GetInstance()->getLocalPath(key), kThumbSide,
        QStringLiteral("@170w_170h.%1").arg(ext), &size);
    // With no smaller copy to show, the picture itself serves as its thumbnail.
    if (thumb.isEmpty())
        thumb = path;
    // A QSize that was never filled in is -1 x -1, and -1 cast to uint would be 4294967295; the
    // qMax makes it 0.
    message.setPicWidth(uint(qMax(0, size.width())));
    message.setPicHeight(uint(qMax(0, size.height())));
    message.setSize(info.size());
    message.setExt(ext);
    message.setUrl(key);
    message.setLocalPath(path);
    message.setThumbLocalPath(thumb);
    return message;
}

HVMessage CChatViewBase::makePictureMessage(const QString& path) const
{
    return OutgoingPicture::make(path, m_sessionId, myId(), kPreviewSide);
}

// Each part of the input becomes a message of its own, in the order typed, so text, picture, text
// goes out as three messages.
void CChatViewBase::on_pushButtonSendMsg_clicked()
{
    const QList<HVTextPart> parts = m_ui->textEditSendMsg->getRichTextParts();
    // Blanks are tested only when a text is the sole part; a picture beside it makes the input
    // worth sending.
    if (parts.isEmpty()
        || (parts.size() == 1 && parts.at(0).type == HVTextPart::Text && parts.at(0).text.trimmed().isEmpty()))
        return;
    // Tested before anything is sent or cleared, so the input keeps its content for another try.
    if (!isImActive()) {
        showNotSentTip();
        return;
    }
    QStringList refused;
    for (const HVTextPart& part : parts) {
        if (part.type == HVTextPart::Text) {
            sendMessage(makeTextMessage(part.text));
            continue;
        }
        QString path = part.text;
        // A file URL keeps its root slash on this system.
        if (path.startsWith(QLatin1String("file:///")))
            path.remove(0, 7);
        // Only real pictures go out as pictures.
        QImageReader reader(path);
        // A refused picture is skipped, not fatal: its name is kept for the tip and the loop goes
        // on with the next part.
        if (!QFileInfo(path).isFile() || !reader.canRead()) {
            qCWarning(lcChatPanel) << "input image part refused: not a picture";
            refused << QFileInfo(path).fileName();
            continue;
        }
        sendMessage(makeInputImageMessage(path));
    }
    // Refused pictures leave the input too, so the names gathered in refused are all that can
    // still tell the user about them.
    m_ui->textEditSendMsg->clear();
    m_ui->textEditSendMsg->document()->clear();
    // The rest went out; the user learns which pictures did not.
    if (!refused.isEmpty()) {
        showRiskTip(QStringLiteral("提示："),
            QStringLiteral("图片无法读取，未发送：%1").arg(refused.join(QStringLiteral("、"))), kRefusedPictureTipMs);
    }
}

QString CChatViewBase::askOpenFileName(const QString& caption, const QString& filter)
{
    return AskOpenFileName(this, caption, QString(), filter);
}

void CChatViewBase::on_pushButtonPic_clicked(bool)
{
    const QString path
        = askOpenFileName(QStringLiteral("图片"), QStringLiteral("图片(*.BMP *.JPG *.PNG *.JPEG *.GIF)"));
    if (path.isEmpty())
        return;
    sendPicture(path);
}

void CChatViewBase::sendPicture(const QString& path)
{
    const QFileInfo info(path);
    // A folder has a size of its own but is no picture.
    if (!info.isFile() || info.size() == 0) {
        CHVMessageBox::warning(this, QStringLiteral("发送图片"), QStringLiteral("图片不能为空"));
        return;
    }
    // The connection is tested before the costly scaling starts, not after it.
    if (!isImActive()) {
        showNotSentTip();
        return;
    }
    // Read and scaled off the GUI thread: a large photo takes seconds.
    OutgoingPicture::makeLater(
        path, m_sessionId, myId(), kPreviewSide, this, [this](const HVMessage& message) { sendMessage(message); });
}

void CChatViewBase::on_pushButtonFile_clicked(bool)
{
    sendFile(askOpenFileName(QStringLiteral("文件"), QStringLiteral("文件(*.*)")));
}

void CChatViewBase::sendFiles(const QStringList& paths)
{
    // Each path goes through all of sendFile's checks alone, so one refused file doesn't hold back
    // those after it.
    for (const QString& path : paths)
        sendFile(path);
}

void CChatViewBase::sendFile(QString path)
{
    const QFileInfo info(path);
    // Returns without a word, because a cancelled file dialog arrives here as an empty path.
    if (path.isEmpty() || !info.exists())
        return;
    // A folder has a size of its own, but its upload could never go out.
    if (!info.isFile() || info.size() == 0) {
        CHVMessageBox::warning(this, QStringLiteral("发送文件"), QStringLiteral("文件不能为空"));
        return;
    }
    // The limit is 20 x 1024 x 1024 = 20971520 bytes; a file of exactly that size still passes.
    if (info.size() > kMaxFileSize) {
        CHVMessageBox::warning(this, QStringLiteral("发送文件"), QStringLiteral("文件大小超过限定范围(20M)"));
        return;
    }
    if (!isImActive()) {
        showNotSentTip();
        return;
    }
    FileMessage message;
    message.setSessionId(m_sessionId);
    message.setLocalPath(path);
    message.setName(info.fileName());
    message.setSize(info.size());
    message.setExt(info.suffix());
    sendMessage(message);
}

// Callers hand over only content and session id. Any id, sender or status already on the message
// is overwritten here.
void CChatViewBase::sendMessage(HVMessage message)
{
    const QString me = myId();
    message.setID(newMessageId(me));
    message.setSenderId(me);
    message.setSendStatus(HVMessage::Sending);
    // The hook runs after the stamping and before the type is read, so an override sees the final
    // id and its changes still count below.
    beforeSendMessage(message);
    const uint type = message.getType();
    // These types need their upload first, so they're queued and this method returns without
    // calling SendIMMessage. startUpload gets a pointer and must come before add and OnAddMessage,
    // so that both receive the message as it left it.
    if (type == 5 || type == 6 || type == 7) {
        ChatMessage::startUpload(&message);
        AttachmentSendQueue::instance()->add(message);
        if (context())
            context()->OnAddMessage(message, true);
        return;
    }
    // The message is handed to the context before the IM call, still with the status Sending.
    if (context())
        context()->OnAddMessage(message, true);
    if (IImAccountService* im = imService())
        im->SendIMMessage(m_sessionId, message);
}

void CChatViewBase::onExpressionSelected(int index)
{
    // Hidden before the connection test, so the popup closes even when nothing can be sent.
    if (m_expression)
        m_expression->hide();
    if (!isImActive())
        return;
    sendMessage(makeTextMessage(ChatExpressionCodes.value(index)));
}

void CChatViewBase::OnSendQuickReply(QString text)
{
    sendMessage(makeTextMessage(text));
}

// Sends the reply at once, through the text overload, whereas OnSelQuickReply only puts it in the
// input. An id that is no longer in the list sends nothing.
void CChatViewBase::OnSendQuickReply(int id)
{
    SessionData::countQuickReplyUse(id);
    for (const QuickReply& reply : SessionData::getQuickReplies()) {
        if (reply.id == id) {
            OnSendQuickReply(reply.content);
            return;
        }
    }
}

void CChatViewBase::OnSelQuickReply(int id)
{
    SessionData::countQuickReplyUse(id);
    for (const QuickReply& reply : SessionData::getQuickReplies()) {
        if (reply.id == id) {
            // Replaces whatever the input held; the user can still edit the text before sending.
            m_ui->textEditSendMsg->setPlainText(reply.content);
            return;
        }
    }
}

void CChatViewBase::on_textEditSendMsg_textChanged()
{
    QuickReply reply;
    const bool found = QuickReplyDlg::suggestionFor(m_sessionId, m_ui->textEditSendMsg->toPlainText(), &reply);
    // The row's content is changed only for a match; otherwise the row is hidden, so an old
    // suggestion never stays on screen.
    if (found)
        m_ui->widgetQuickReplyContent->setQuickReply(reply);
    m_ui->widgetQuickReply->setVisible(found);
}

void CChatViewBase::on_pushButtonQuickReply_clicked(bool)
{
    QuickReplyDlg dialog(m_sessionId, this);
    // OnSendQuickReply is overloaded, so the cast has to pick the int version. The dialog lives on
    // the stack and exec blocks until it closes, which also ends the connection.
    connect(&dialog, &QuickReplyDlg::sgSendQuickReply, this,
        static_cast<void (CChatViewBase::*)(int)>(&CChatViewBase::OnSendQuickReply));
    dialog.exec();
}

// Builds the notice by hand because it doesn't pass through sendMessage: it is stamped here and is
// not given to OnAddMessage, so this method adds no line to the chat.
void CChatViewBase::on_pushButtonApplyStick_clicked(bool)
{
    const UserInfo user = SessionData::getUserInfo();
    NoticeMessage notice;
    notice.setID(newMessageId(user.buID));
    notice.setSenderId(user.buID);
    notice.setSessionId(m_sessionId);
    notice.setTime(HVUtils::getCurrentTimestamp());
    notice.setSubtype(0);
    notice.setText(QStringLiteral("%1请求对方置顶聊天").arg(user.nickName));
    notice.setBusinessType(QStringLiteral("stickRoom"));
    if (IImAccountService* im = imService())
        im->SendIMMessage(m_sessionId, notice);
}
