#pragma once

#include "HVEventMessage.h"
#include "HVFileInfo.h"
#include "HVMessage.h"
#include "SelectTarget.h"

#include <QDate>
#include <QHash>
#include <QImage>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <memory>

class CMsgExpression;
class CNetBreakTip;
class CRiskTip;
class CScreenshotOption;
class ChatTip;
class MsgPhoneWnd;

namespace Ui {
class msgchatview;
}

// The conversation panel of one chat session: title, chat view, tool bar
// and input box, tip bars and the tool-bar popups. The session chat view
// derives from it and overrides the virtual operations.
class CChatViewBase : public QWidget
{
    Q_OBJECT

public:
    CChatViewBase(QWidget* parent, QString sessionId);
    ~CChatViewBase() override;

    QString getSessionId() const { return m_sessionId; }
    Ui::msgchatview* form() const { return m_ui.get(); }

    void focusInput();
    void hideInputArea();
    // The input's text, without its pictures; empty when only blanks.
    QString unsentText() const;

    // Set while the pay-on-behalf card of this conversation is open; the
    // card clears it when it goes.
    bool isPayCardOpen() const { return m_payCardOpen; }
    void setPayCardOpen(bool open) { m_payCardOpen = open; }

    bool isMessagesLoaded() const { return m_messagesLoaded; }
    bool isConnectedOnce() const { return m_connectedOnce; }
    bool hideWindowOnCapture() const { return m_hideWindowOnCapture; }

    CNetBreakTip* netBreakTip() const { return m_netTip; }
    ChatTip* chatTip() const { return m_chatTip; }
    CRiskTip* riskTip() const { return m_riskTip; }
    CMsgExpression* expressionPopup() const { return m_expression; }
    CScreenshotOption* screenshotOption() const { return m_screenshotOption; }
    MsgPhoneWnd* phonePopup() const { return m_phone; }

    // Tip bars over the chat view.
    void showNetTip(int state, QString text, int msecs);
    void showConnectingTip();
    void showConnectedTip();
    // A send refused for want of a connection: the bar says it did not go.
    void showNotSentTip();
    void showChatTip(QString title, QString text);
    void showRiskTip(QString title, QString text, int msecs);

    virtual void updateTitleInfo();
    virtual void initView();
    virtual void sendMessage(HVMessage message);
    virtual void beforeSendMessage(HVMessage& message);
    virtual void setTitleLines(QStringList lines, QString groupTag);

    void loadSessionMessages();
    // Marks the room's gaps in its history where they are.
    void showHistoryGaps();
    // Whether a page of a gap's lines is asked and not placed yet.
    bool isFillingGap() const { return m_fillingGap; }
    void sendFile(QString path);

    // The smaller local copies of pictures being sent: the input box's
    // thumbnail fits 170 x 170, the picture button's preview 800 x 800.
    static constexpr int kThumbSide = 170;
    static constexpr int kPreviewSide = 800;
    static constexpr qint64 kMaxFileSize = 20971520;

signals:
    void sgFocusIn();

public slots:
    virtual void onDetailExpend(bool expend);
    virtual void onInitCompleted(void* session);
    virtual void onMessageEvent(uint type, HVEventMessage msg);
    // The yes answer to adding the organisation's staff member; the session
    // chat view does the adding.
    virtual void onAddIndoorStaff();
    // A gap whose mark is on screen is fetched, a page at a time.
    void fillGapsInView();
    void onGapFilled(void* filled);
    // Shows the lines a room's catch-up brought while it is open.
    void showCaughtUpLines();

    void onExpressionSelected(int index);
    void onScreenshotHideWindow(bool hide);
    void on_pushButtonEmotion_clicked(bool checked = false);
    void on_pushButtonCap_clicked(bool checked = false);
    void on_pushButtonCapOption_clicked(bool checked = false);
    void on_pushButtonPic_clicked(bool checked = false);
    void on_pushButtonFile_clicked(bool checked = false);
    void on_pushButtonPhone_clicked(bool checked = false);
    void on_pushButtonQuickReply_clicked(bool checked = false);
    void on_pushButtonMsgRecord_clicked(bool checked = false);
    void on_pushButtonApplyStick_clicked(bool checked = false);
    void on_pushButtonSendMsg_clicked();
    void on_textEditSendMsg_textChanged();
    void OnDownloadFinished(const HVFileInfo& file, uint ret);
    void onSelectItem();
    void onCloseSelectItem();
    void onTransferMsg();
    void onCollectMsg();
    void onSaveMsg();
    void OnSelQuickReply(int id);
    void OnSendQuickReply(int id);
    void OnSendQuickReply(QString text);
    void sendFiles(const QStringList& paths);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    // Sends one picture file as the picture button does.
    void sendPicture(const QString& path);
    // The file the picture and file buttons ask for; empty when none.
    virtual QString askOpenFileName(const QString& caption, const QString& filter);
    virtual QString askSaveFolder();
    // Runs the view's forward-target chooser; false when nothing was chosen.
    bool pickForwardTargets(QList<SelectTarget>& targets);
    // Sends copies of the selected messages to each target.
    void forwardMessages(const QStringList& messageIds, const QList<SelectTarget>& targets);
    // The screenshot tool's picture; null when cancelled.
    virtual QImage runCapture();
    // Opens the history window of the session on that day.
    virtual void openHistory(const QString& sessionId, const QDate& day);

    // Message bases for the session, named and stamped by sendMessage.
    HVMessage makeTextMessage(const QString& text) const;
    HVMessage makeInputImageMessage(const QString& path) const;
    HVMessage makePictureMessage(const QString& path) const;

    QString m_sessionId;
    std::unique_ptr<Ui::msgchatview> m_ui;

private:
    template <typename Tip> void placeTip(Tip* tip);
    bool isImActive() const;

    CMsgExpression* m_expression = nullptr;
    CScreenshotOption* m_screenshotOption = nullptr;
    MsgPhoneWnd* m_phone = nullptr;
    ChatTip* m_chatTip = nullptr;
    CRiskTip* m_riskTip = nullptr;
    CNetBreakTip* m_netTip = nullptr;
    bool m_messagesLoaded = false;
    // One gap's page in flight at a time.
    bool m_fillingGap = false;
    // The end of the gap being filled: lines newer came another way.
    qint64 m_fillingGapEnd = 0;
    bool m_connectedOnce = false;
    bool m_hideWindowOnCapture = false;
    bool m_payCardOpen = false;
};
