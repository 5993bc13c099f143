#include "AppStartupDialogs.h"

#include "CHVMessageBox.h"
#include "CMsgChatView.h"
#include "ChatThemeDlg.h"
#include "ComplainDlg.h"
#include "SelQuoteUserDlg.h"
#include "SelectUsersDlg.h"
#include "TransferOrderDlg.h"
#include "addRoomMembers.h"

void installChatViewDialogs()
{
    CMsgChatView::Dialogs& dialogs = CMsgChatView::dialogs();
    dialogs.selectUsers = [](QWidget* parent, const QStringList& memberIds, int unionId, const QString& topic,
                              QStringList& chosenIds, QString& chosenTopic) {
        SelectUsersDlg dialog(parent);
        dialog.setMemberIds(memberIds);
        dialog.setSelectParams(11, unionId, topic);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosenIds = dialog.selectedIds();
        chosenTopic = dialog.topic();
        return true;
    };
    dialogs.selectQuoteUser = [](QWidget* parent, const QString& sessionId, QStringList& chosenIds) {
        SelQuoteUserDlg dialog(sessionId, parent);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosenIds = dialog.selectedIds();
        return true;
    };
    dialogs.pickServiceStaff = [](QWidget* parent, int mode, int groupId, QStringList& chosenIds) {
        addRoomMembers dialog(mode, true, false, parent);
        if (mode == 3)
            dialog.setGroupId(groupId);
        dialog.loadMembers();
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosenIds = dialog.selectedIds();
        return true;
    };
    dialogs.pickColleague = [](QWidget* parent, const QString& excludedId, const QString& sessionId,
                                QStringList& userIds, QStringList& messageIds) {
        TransferOrderDlg dialog(0, true, false, parent);
        dialog.setExcludedIds({ excludedId });
        dialog.loadMembers();
        dialog.setSessionId(sessionId);
        if (dialog.exec() != QDialog::Accepted)
            return false;
        userIds = dialog.selectedUserIds();
        messageIds = dialog.selectedMessageIds();
        return true;
    };
    dialogs.editTheme = [](QWidget* parent, const QString& theme, QString& chosenTheme) {
        ChatThemeDlg dialog(parent);
        dialog.setTitle(QStringLiteral("编辑聊天主题"));
        dialog.setTheme(theme);
        dialog.setOkButtonText(QStringLiteral("确定"));
        if (dialog.exec() != QDialog::Accepted)
            return false;
        chosenTheme = dialog.theme();
        return true;
    };
    dialogs.complain = [](QWidget* parent, int unionId, int myOrganId, int organId) {
        ComplainDlg dialog(false, parent);
        dialog.setComplainInfo(unionId, myOrganId, organId, QString(), QString());
        dialog.exec();
    };
    dialogs.confirmExit = [](QWidget* parent) {
        return CHVMessageBox::question(parent, QStringLiteral("退出聊天室"),
                   QStringLiteral("退出后将不会再接收此群聊消息，确认退出该聊天室？"),
                   CHVMessageBox::Yes | CHVMessageBox::Cancel)
            == CHVMessageBox::Yes;
    };
}
