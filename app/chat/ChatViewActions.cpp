/*
 * Fills a ChatViewActions with callables that forward to the program's services, dialogs and REST
 * calls. They hold no state of their own: services and singletons are looked up when an action
 * runs, not when the table is built. Dialogs that must give an answer block in exec(), while the
 * pack viewer is left open on its own. agreeNoticeDelayMs is not set here and keeps its default
 * from the struct.
 */
#include "ChatViewActions.h"

#include <QFileDialog>
#include <QLoggingCategory>

#include "ApiService.h"
#include "CHVMessageBox.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "CollectMsgDlg.h"
#include "DesktopTools.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "IImAccountService.h"
#include "JoinChatBody.h"
#include "PackMessageDlg.h"
#include "ReceivedFileOpener.h"
#include "RosterProvider.h"
#include "SelectUsersDlg.h"

Q_DECLARE_LOGGING_CATEGORY(lcChatView)

ChatViewActions ChatViewActions::programDefaults()
{
    ChatViewActions a;
    // Without an IM service the message is dropped with a log line; the caller gets no result to
    // test.
    a.sendMessage = [](const QString& sessionId, const HVMessage& message) {
        if (IImAccountService* im = HVPlatform::instance()->getImAccountService())
            im->SendIMMessage(sessionId, message);
        else
            qCWarning(lcChatView) << "no IM service: a message was not sent";
    };
    a.startUpload = &ChatMessage::startUpload;
    a.downloadAttachment = &ChatMessage::downloadAttachment;
    a.playVoice = [](const QString&) {};
    a.inform = [](QWidget* parent, const QString& title, const QString& text) {
        CHVMessageBox::information(parent, title, text);
    };
    a.askSavePath = [](QWidget* parent, const QString& defaultPath, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, QString(), defaultPath, filter);
    };
    a.openFile = [](const QString& path) { return ReceivedFileOpener::open(path); };
    a.showImages = [](const QList<HVMessage*>& images, int index) { showImageMessages(images, index); };
    a.chooseForwardTargets = [](QWidget* parent, int unionId) {
        SelectUsersDlg dialog(parent);
        dialog.setTitle(QStringLiteral("选择转发对象"));
        dialog.setWindowTitle(QStringLiteral("选择转发对象"));
        dialog.setSelectParams(10, unionId, QString());
        // Cancelling gives an empty list. Its type is spelled out because both returns of the
        // lambda must deduce the same type.
        if (dialog.exec() != QDialog::Accepted)
            return QList<SelectTarget>();
        return dialog.selectedUsers();
    };
    a.collect = [](QWidget* parent, const QString& sessionId, const QString& messageId) {
        CollectMsgDlg dialog(parent);
        dialog.setSessionId(sessionId);
        dialog.setMessageIds({ messageId });
        dialog.exec();
    };
    a.showPack = [](QWidget* parent, const QString& title, const QString& roomId, const QString& text) {
        // On the heap because show() returns at once and a local dialog would be destroyed right
        // away; WA_DeleteOnClose frees it when the user closes it.
        auto* dialog = new PackMessageDlg(parent);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setTitle(title);
        dialog->setWindowTitle(title);
        dialog->loadRecords(roomId, text);
        dialog->show();
    };
    // An empty id gives null without asking the roster.
    a.findUser = [](const QString& buId) {
        return buId.isEmpty() ? nullptr : RosterProvider::instance()->getUserByBuId(buId, QString(), false);
    };
    a.openPrivateChat = [](const QString& buId, const QString& myBuId, const QString& unionId, bool open) {
        HVSession* session = ChatSession::openPrivateSession(buId, myBuId, unionId, open);
        return session ? session->getID() : QString();
    };
    // The reply is filled through the pointer and read straight after the call, so the call has to
    // finish before it returns.
    a.applyJoinRoom = [](const QString& buid, const QString& roomId) {
        ApiResponse<JoinChatBody> reply;
        ApiService::instance()->applyJoinChatRoom(buid, roomId, 3, &reply);
        return reply.isSuccess();
    };
    a.agreeJoinRoom = [](const QString& applicantId, const QString& roomId) {
        ApiResponse<void*> reply;
        ApiService::instance()->agreeJoinChatRoom(applicantId, roomId, &reply);
        return reply.isSuccess();
    };
    a.joinRoom = &ChatSession::joinChatRoom;
    // Without an IM service this does nothing and, unlike sendMessage, logs nothing.
    a.addRoomMember = [](const QString& roomId, const QString& memberId) {
        if (IImAccountService* im = HVPlatform::instance()->getImAccountService())
            im->AddMembers(roomId, memberId);
    };
    return a;
}
