#pragma once

#include "CChatViewBase.h"
#include "PushMessage.h"

#include <QMap>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class NoticeMessage;
class QIconMenuButton;

// The panel of one open conversation on the message page: title lines and
// the title menu by session kind and role, the first load, the title-menu
// actions, and the sending and notice behaviour of conversations.
class CMsgChatView : public CChatViewBase
{
    Q_OBJECT

public:
    enum TitleMenuFlag : int
    {
        Quote = 0x01,
        TransferOrder = 0x02,
        Complain = 0x04,
        ExitChat = 0x08,
        GroupChat = 0x10,
        EditTitle = 0x20,
        ChatMember = 0x40,
        ChatStick = 0x80,
        OrganDetail = 0x100,
        Purchase = 0x400,
    };
    Q_DECLARE_FLAGS(TitleMenuFlags, TitleMenuFlag)

    // The dialogs the title-menu actions open, each returning what its
    // dialog returned (false when not accepted). The program's dialogs fill
    // them; an empty one makes its action do nothing.
    struct Dialogs
    {
        // Themed group chat: picks among users and sets a topic.
        std::function<bool(QWidget* parent, const QStringList& memberIds, int unionId, const QString& topic,
            QStringList& chosenIds, QString& chosenTopic)>
            selectUsers;
        // Quote recipient of a group chat.
        std::function<bool(QWidget* parent, const QString& sessionId, QStringList& chosenIds)> selectQuoteUser;
        // Service staff for a hand-over: mode 2 platform staff, 3 business-group staff.
        std::function<bool(QWidget* parent, int mode, int groupId, QStringList& chosenIds)> pickServiceStaff;
        // A colleague to hand the customer to, with messages to pass on.
        std::function<bool(QWidget* parent, const QString& excludedId, const QString& sessionId, QStringList& userIds,
            QStringList& messageIds)>
            pickColleague;
        std::function<void(QWidget* parent, int organId)> showOrganDetail;
        std::function<bool(QWidget* parent, const QString& theme, QString& chosenTheme)> editTheme;
        std::function<void(QWidget* parent, int unionId, int myOrganId, int organId)> complain;
        std::function<bool(QWidget* parent)> confirmExit;
    };
    static Dialogs& dialogs();

    // How long a send waits for the service notice task (30 s).
    static void setServiceNoticeWaitMs(int ms);

    CMsgChatView(QWidget* parent, const QString& sessionId);
    ~CMsgChatView() override;

    void updateTitleInfo() override;
    void initView() override;
    void sendMessage(HVMessage message) override;

    void addTitleMenuButtons(TitleMenuFlags flags);
    void setStickState(bool stuck);
    bool stickState() const { return m_stuck; }
    bool isWaitingServiceNotice() const { return m_waitingNotice; }
    QIconMenuButton* titleMenuButton(TitleMenuFlag flag) const { return m_titleButtons.value(flag); }
    // Notices shown only in this view, owned by it.
    int transientNoticeCount() const { return int(m_transientNotices.size()); }

signals:
    void closeSession(QString id);
    void sgChatStick(bool stick);

public slots:
    void on_pushButtonPurchase_clicked(bool checked = false);
    void on_pushButtonQuote_clicked(bool checked = false);
    void on_pushButtonTransferOrder_clicked(bool checked = false);
    void on_pushButtonComplain_clicked(bool checked = false);
    void on_pushButtonOrganDetail_clicked(bool checked = false);
    void on_pushButtonGroupChat_clicked(bool checked = false);
    void on_pushButtonChatMember_clicked(bool checked = false);
    void on_pushButtonEditTitle_clicked(bool checked = false);
    void on_pushButtonChatStick_clicked(bool checked);
    void on_pushButtonExitChat_clicked(bool checked = false);
    void onMessageEvent(uint type, HVEventMessage msg) override;
    void onPushMessage(PushMessage message);
    void onCloseSession(QString id);
    void onChatStick(bool bStick);
    void onAddIndoorStaff();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct NoticeWait;
    // Sends the held messages, in order, and the service notice after the
    // notice task, or after the wait, whether or not the view still exists.
    void waitForServiceNotice(bool holdFirst, const HVMessage& message);
    // Stores and shows a message whose sending waits for the notice.
    void holdMessage(const HVMessage& message);
    void dressStickButton();
    // The prompt to join a room the user dropped out of, once.
    void addJoinPrompt();
    // False when the same prompt is among the last messages already.
    static bool addJoinPromptOnce(const QString& sessionId, bool direct);
    void openWebRoute(const QString& route, const QVariantMap& params);
    void transferToColleague();

    bool m_waitingNotice = false;
    std::shared_ptr<NoticeWait> m_noticeWait;
    bool m_stuck = false;
    QMap<int, QIconMenuButton*> m_titleButtons;
    std::vector<std::unique_ptr<NoticeMessage>> m_transientNotices;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(CMsgChatView::TitleMenuFlags)
