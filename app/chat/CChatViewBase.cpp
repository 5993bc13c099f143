/*
 * Runs the panel of one conversation, the one named by m_sessionId: its message view, input, tip
 * bars, multi-select actions and tool-bar popups. The constructor wires the child widgets and
 * subscribes to program-wide events and finished downloads; onMessageEvent then turns events into
 * changes of the view. Live lines are added only after loadSessionMessages has set
 * m_messagesLoaded. Holes in the history stand as marks: scrolling one into sight starts a
 * background fill, and onGapFilled inserts the lines while keeping the reading position, with
 * m_fillingGap allowing one fill at a time. Connection changes update a bar only while the panel
 * is visible, so showEvent brings it up to date.
 */
#include "CChatViewBase.h"
#include "CChatViewBaseParts.h"

#include "AttachmentSendQueue.h"
#include "BackgroundWorker.h"
#include "CHVChatViewConfiguration.h"
#include "CHVChatViewItemObject.h"
#include "CHVChatViewItemTalk.h"
#include "CHVMessageBox.h"
#include "CHVRichEdit.h"
#include "CHistoryRecord.h"
#include "CMsgExpression.h"
#include "CNetBreakTip.h"
#include "CRiskTip.h"
#include "CScreenshotOption.h"
#include "CTKSGraphicsView.h"
#include "CTKSWebMainWindow.h"
#include "ChatDrafts.h"
#include "ChatMessage.h"
#include "ChatRoomWidget.h"
#include "ChatSession.h"
#include "ChatTip.h"
#include "CollectMsgDlg.h"
#include "CommunityCalendar.h"
#include "DesktopTools.h"
#include "EventMessageReceiver.h"
#include "HVConfiger.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUiHelper.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IImAccountService.h"
#include "MsgChatViewForm.h"
#include "MsgPhoneWnd.h"
#include "MsgTransferWidget.h"
#include "MyChatViewModelAccess.h"
#include "PeerText.h"
#include "ProgramWindows.h"
#include "QuickReplyItemWidget.h"
#include "RosterProvider.h"
#include "SelectUsersDlg.h"
#include "SessionData.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

using ChatViewBaseParts::context;
using ChatViewBaseParts::imService;
using ChatViewBaseParts::myId;

namespace {

// Event numbers onMessageEvent switches on. The three connection events apply to every panel; the
// others count only when the event carries this panel's session id.
constexpr uint kImConnected = 7;
constexpr uint kImReconnected = 8;
constexpr uint kImLost = 9;
constexpr uint kMessageAdded = 16;
constexpr uint kMessageUpdated = 17;
constexpr uint kSessionRenamed = 19;
constexpr uint kHistoryLoaded = 21;
constexpr uint kRoomCaughtUp = 27;
// Its option bit: the catch-up added lines.
constexpr uint kCaughtUpBrought = 2;
constexpr uint kReadReceipt = 1013;
constexpr int kAllTypes = 17;
constexpr int kConnectedTipMs = 3000;
// Width a one-line title may take before setTitleLines shortens it and puts the full text in a
// tooltip.
constexpr int kTitleWidth = 360;

constexpr auto kInputFocused = "background-color:#ffffff;border-top:1px solid #d3dce6;border-bottom:0px;"
                               "border-left:0px;border-right:0px;";
constexpr auto kInputUnfocused = "background-color:#f9fafc;border-top:1px solid #d3dce6;border-bottom:0px;"
                                 "border-left:0px;border-right:0px;";

} // namespace

namespace ChatViewBaseParts {

// The service can be missing: callers test the result for null before using it.
IContextService* context()
{
    return HVPlatform::instance()->getContextService();
}

IImAccountService* imService()
{
    return HVPlatform::instance()->getImAccountService();
}

// Empty when there is no context service or it knows no user, so callers need no null check of
// their own.
QString myId()
{
    HVUser* me = context() ? context()->GetMySelf() : nullptr;
    return me ? me->getID() : QString();
}

} // namespace ChatViewBaseParts

// setupUi has to come first, as all that follows reaches into the widgets it creates. The draft
// comes last, into an input that is already wired.
CChatViewBase::CChatViewBase(QWidget* parent, QString sessionId)
    : QWidget(parent)
    , m_sessionId(std::move(sessionId))
    , m_ui(std::make_unique<Ui::msgchatview>())
{
    m_ui->setupUi(this);

    // The same four widgets are named in eventFilter; a widget added here sends sgFocusIn only if
    // it is added to the test there too.
    for (QWidget* watched : std::initializer_list<QWidget*> {
             m_ui->graphicsViewChat, m_ui->textEditSendMsg, m_ui->groupBoxChatView, m_ui->groupBoxTitleMenu })
        watched->installEventFilter(this);
    for (QWidget* hidden : std::initializer_list<QWidget*> { m_ui->groupBoxMoreDetail, m_ui->widgetChatRoom,
             m_ui->labelGroup, m_ui->pushButtonEditTitle, m_ui->pushButtonPhone, m_ui->pushButtonQuickReply,
             m_ui->widgetTransferMsg, m_ui->pushButtonApplyStick, m_ui->widgetQuickReply })
        hidden->hide();
    m_ui->widgetQuickReplyContent->setButtonText(QStringLiteral("确认"));

    // The session may not be known yet; the panel then gets the mode of a non-room chat, 5, and
    // keeps it, since the configuration is set only here.
    HVSession* session = ChatSession::findSession(m_sessionId);
    const int titleMode = session && session->getType() == HV_SESSION_ROOM ? 13 : 5;
    m_ui->graphicsViewChat->configure(
        new CHVChatViewConfiguration(CHVChatViewMode_Normal, 1000, new MyChatViewModelAccess(m_sessionId), titleMode));

    connect(m_ui->graphicsViewChat, &CHVChatView::sgRightClick, this, &CChatViewBase::onSelectItem);
    connect(m_ui->widgetTransferMsg, &MsgTransferWidget::sgClose, this, &CChatViewBase::onCloseSelectItem);
    connect(m_ui->widgetTransferMsg, &MsgTransferWidget::sgTransfer, this, &CChatViewBase::onTransferMsg);
    connect(m_ui->widgetTransferMsg, &MsgTransferWidget::sgCollect, this, &CChatViewBase::onCollectMsg);
    connect(m_ui->widgetTransferMsg, &MsgTransferWidget::sgSave, this, &CChatViewBase::onSaveMsg);
    connect(
        m_ui->widgetQuickReplyContent, &QuickReplyItemWidget::sgSendQuickReply, this, &CChatViewBase::OnSelQuickReply);
    connect(m_ui->textEditSendMsg, static_cast<void (CHVRichEdit::*)(const QStringList&)>(&CHVRichEdit::dropEvent),
        this, &CChatViewBase::sendFiles);
    connect(
        EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, this, &CChatViewBase::onMessageEvent);
    // Fires on each change of the scroll position, also those made by setValue in this class, so
    // fillGapsInView has to return quickly and guard itself against re-entry.
    connect(m_ui->graphicsViewChat->verticalScrollBar(), &QScrollBar::valueChanged, this,
        &CChatViewBase::fillGapsInView);
    // Attachments are sent by the program-wide queue, also after this panel closed.
    AttachmentSendQueue::instance();
    // The slot is given as text with the leading 1 that Qt's SLOT macro produces. The compiler
    // does not check it: renaming OnDownloadFinished or changing its parameters means changing
    // this string as well.
    HVOssInterface::GetInstance()->RegisterEvent(
        this, "1OnDownloadFinished(const HVFileInfo&, uint)", RegDownloadFinished);

    // Connects the on_<object>_<signal> slots, such as on_pushButtonCap_clicked, by matching child
    // object names. Renaming a button in the form or its slot here breaks the link without a
    // compile error.
    QMetaObject::connectSlotsByName(this);

    // What was typed here before the program restarted for a new login.
    const QString draft = ChatDrafts::take(myId(), m_sessionId);
    if (!draft.isEmpty()) {
        m_ui->textEditSendMsg->setPlainText(draft);
        m_ui->textEditSendMsg->moveCursor(QTextCursor::End);
    }
}

CChatViewBase::~CChatViewBase()
{
    // The chat view's rows go after this object.
    disconnect(m_ui->graphicsViewChat->verticalScrollBar(), nullptr, this, nullptr);
    // The emotion, capture and phone popups are created without a parent, so nothing else deletes
    // them. The net tip does have a parent, but deleting it here first takes it off that parent's
    // child list, so it is not deleted twice. Popups never opened are null, which delete accepts.
    delete m_expression;
    delete m_netTip;
    delete m_screenshotOption;
    delete m_phone;
}

bool CChatViewBase::isImActive() const
{
    // A missing account service counts as not connected.
    IImAccountService* im = imService();
    return im && im->IsActive();
}

void CChatViewBase::focusInput()
{
    m_ui->textEditSendMsg->setFocus(Qt::OtherFocusReason);
}

void CChatViewBase::hideInputArea()
{
    m_ui->groupBoxSendmsg->hide();
}

QString CChatViewBase::unsentText() const
{
    // Pictures in the input stand as object characters; pasted ones do not
    // outlive the program.
    QString text = m_ui->textEditSendMsg->toPlainText();
    text.remove(QChar::ObjectReplacementCharacter);
    // Blank text counts as nothing typed, but text worth keeping is returned untrimmed: "  hi "
    // keeps its spaces, while three spaces give an empty string.
    return text.trimmed().isEmpty() ? QString() : text;
}

// ---- Events, focus and title ------------------------------------------------------

bool CChatViewBase::eventFilter(QObject* watched, QEvent* event)
{
    // Focus on any of the watched widgets is reported as focus on the panel; the event itself is
    // not consumed and goes on to its widget.
    const bool isWatched = watched == m_ui->graphicsViewChat || watched == m_ui->textEditSendMsg
        || watched == m_ui->groupBoxChatView || watched == m_ui->groupBoxTitleMenu;
    if (isWatched && event->type() == QEvent::FocusIn)
        emit sgFocusIn();
    if (watched == m_ui->textEditSendMsg) {
        if (event->type() == QEvent::KeyPress) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                const Qt::KeyboardModifiers mods = key->modifiers();
                // Enter on the number pad carries KeypadModifier, so it has to be accepted next to
                // the bare key. The modifiers are compared exactly: Shift+Enter matches neither
                // case and is left to the editor.
                if (mods == Qt::NoModifier || mods == Qt::KeypadModifier) {
                    on_pushButtonSendMsg_clicked();
                    // Returning true keeps the key from the editor, which would otherwise also
                    // insert a line break after the send.
                    return true;
                }
                if (mods == Qt::ControlModifier) {
                    // Ctrl+Enter breaks the line instead of sending; QTextEdit turns the carriage
                    // return into a new paragraph.
                    m_ui->textEditSendMsg->insertPlainText(QStringLiteral("\r"));
                    return true;
                }
            }
        } else if (event->type() == QEvent::FocusIn) {
            m_ui->groupBoxSendmsg->setStyleSheet(QLatin1String(kInputFocused));
        } else if (event->type() == QEvent::FocusOut) {
            m_ui->groupBoxSendmsg->setStyleSheet(QLatin1String(kInputUnfocused));
        }
    }
    // The net tip is placed by hand and not by a layout, so its width has to follow the box. The
    // cast holds because the event type is tested first.
    if (watched == m_ui->groupBoxChatView && event->type() == QEvent::Resize && m_netTip)
        m_netTip->setFixedWidth(static_cast<QResizeEvent*>(event)->size().width());
    return QWidget::eventFilter(watched, event);
}

void CChatViewBase::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Connection events that arrive while the panel is hidden leave the bar alone, so its state is
    // taken afresh from the service here.
    if (isImActive()) {
        if (m_netTip)
            m_netTip->hide();
    } else {
        showConnectingTip();
    }
}

void CChatViewBase::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_netTip)
        m_netTip->hide();
}

// Empty at this level, yet called after initialisation, on a rename and when a download for the
// session itself finishes; an implementation must cope with being called repeatedly.
void CChatViewBase::updateTitleInfo()
{
}

void CChatViewBase::onAddIndoorStaff()
{
}

void CChatViewBase::initView()
{
}

void CChatViewBase::beforeSendMessage(HVMessage& message)
{
    Q_UNUSED(message)
}

// The number of lines picks the layout: one is a plain title, two are organisation and name, four
// are two such pairs. Any other count leaves the labels as they were.
void CChatViewBase::setTitleLines(QStringList lines, QString groupTag)
{
    // Each line is a name or an organisation, chosen by its owner.
    for (QString& line : lines)
        line = PeerText::name(line);
    groupTag = PeerText::name(groupTag);
    // The group tag is shown only when no single group is configured. An empty tag does not hide a
    // label shown earlier.
    if (!groupTag.isEmpty() && HVConfiger::instance()->getSingleGroup().isEmpty()) {
        m_ui->labelGroup->setText(groupTag);
        m_ui->labelGroup->show();
    }
    switch (lines.size()) {
    case 1: {
        const QString elided = GetElidedText(lines.at(0), m_ui->labelTitle->font(), kTitleWidth);
        m_ui->labelTitle->setText(elided);
        if (elided != lines.at(0))
            m_ui->labelTitle->setToolTip(PlainToolTip(lines.at(0)));
        m_ui->labelTitle->show();
        for (QWidget* w : std::initializer_list<QWidget*> {
                 m_ui->labelOrgan1, m_ui->labelNick1, m_ui->labelOrgan2, m_ui->labelNick2, m_ui->widgetSpace })
            w->hide();
        break;
    }
    case 2:
        m_ui->labelOrgan1->setText(lines.at(0));
        m_ui->labelNick1->setText(lines.at(1));
        m_ui->labelOrgan1->show();
        m_ui->labelNick1->show();
        m_ui->labelOrgan2->hide();
        m_ui->labelNick2->hide();
        m_ui->labelTitle->hide();
        break;
    case 4:
        // Order matters: organisation, name, organisation, name.
        m_ui->labelOrgan1->setText(lines.at(0));
        m_ui->labelNick1->setText(lines.at(1));
        m_ui->labelOrgan2->setText(lines.at(2));
        m_ui->labelNick2->setText(lines.at(3));
        for (QWidget* w : std::initializer_list<QWidget*> {
                 m_ui->labelOrgan1, m_ui->labelNick1, m_ui->labelOrgan2, m_ui->labelNick2 })
            w->show();
        m_ui->labelTitle->hide();
        break;
    default:
        break;
    }
}

void CChatViewBase::onDetailExpend(bool expend)
{
    // Opened, the two columns stretch 3 to 1, so about 800 spare pixels split into 600 and 200.
    // Closed, both factors return to 0 and the detail box is hidden.
    m_ui->gridLayoutChatDetail->setColumnStretch(0, expend ? 3 : 0);
    m_ui->gridLayoutChatDetail->setColumnStretch(1, expend ? 1 : 0);
    m_ui->groupBoxMoreDetail->setVisible(expend);
}

// The untyped pointer must be an HVSession or null. Title and room id are set even for null,
// because they depend only on m_sessionId.
void CChatViewBase::onInitCompleted(void* sessionPtr)
{
    updateTitleInfo();
    m_ui->widgetChatRoom->setRoomId(m_sessionId);
    auto* session = static_cast<HVSession*>(sessionPtr);
    if (!session)
        return;
    // The duty map is keyed by organisation id as text. The offer to add the staff member appears
    // only if one is on duty for the user's own organisation, is not yet a member, and the chat
    // belongs to another organisation. Accepting it leads to onAddIndoorStaff.
    const QString key = QString::number(SessionData::getUserInfo().organID);
    const QString staff = session->dutyMap().value(key).toString();
    if (!staff.isEmpty() && !session->members().contains(staff) && ChatSession(session).getOrganId() != key)
        showChatTip(QStringLiteral("提示："), QStringLiteral("是否将内勤加入聊天？"));
}

void CChatViewBase::onMessageEvent(uint type, HVEventMessage msg)
{
    switch (type) {
    case kImConnected:
        // Remembered even while hidden, because showConnectingTip words its text by it: a first
        // connection attempt reads differently from a lost connection.
        m_connectedOnce = true;
        if (isVisible())
            showConnectedTip();
        break;
    case kImReconnected:
        if (isVisible())
            showConnectedTip();
        break;
    case kImLost:
        if (isVisible())
            showConnectingTip();
        break;
    default:
        break;
    }
    // Everything below belongs to one session; the connection events above are handled before this
    // test because they concern all panels.
    if (msg.getID() != m_sessionId)
        return;
    const QString messageId = msg.getInfoString();
    switch (type) {
    case kMessageAdded:
        // Before the first load a new line is not added singly; loadSessionMessages fills the view
        // later.
        if (m_messagesLoaded) {
            if (HVMessage* message = ChatSession::findMessage(m_sessionId, messageId))
                m_ui->graphicsViewChat->addMessage(message);
        }
        break;
    case kMessageUpdated:
    case kReadReceipt:
        if (HVSession* session = ChatSession::findSession(m_sessionId)) {
            if (HVMessage* message = session->getMessage(messageId))
                m_ui->graphicsViewChat->updateMessageItem(message);
        }
        break;
    case kSessionRenamed:
        updateTitleInfo();
        break;
    case kHistoryLoaded:
        // Only the first history event loads the view; repeats are ignored once m_messagesLoaded
        // is set.
        if (!m_messagesLoaded)
            loadSessionMessages();
        break;
    case kRoomCaughtUp:
        // A catch-up raises no event a line: what it brought goes in place,
        // the marks to what it left out.
        if (m_messagesLoaded && (msg.getOptionEnum() & kCaughtUpBrought))
            showCaughtUpLines();
        break;
    default:
        break;
    }
}

void CChatViewBase::showCaughtUpLines()
{
    QScrollBar* bar = m_ui->graphicsViewChat->verticalScrollBar();
    // Has to be read before the lines go in: they raise the maximum, and a reader at the bottom
    // would then no longer count as being there.
    const bool atBottom = bar->value() >= bar->maximum();
    const int value = bar->value();
    m_ui->graphicsViewChat->addUnshownMessages();
    showHistoryGaps();
    // She reads the newest lines: they stay in sight; else where she reads.
    if (atBottom)
        m_ui->graphicsViewChat->scrollToBottom();
    else
        bar->setValue(value);
}

void CChatViewBase::loadSessionMessages()
{
    m_ui->graphicsViewChat->loadMessages(m_sessionId, kAllTypes);
    if (m_messagesLoaded)
        return;
    m_ui->graphicsViewChat->updateItems();
    // Until this is set, scroll changes caused by loading cannot start a gap fill. It has to be
    // set before the final scroll, so that a mark in sight at the bottom is filled at once.
    m_messagesLoaded = true;
    showHistoryGaps();
    m_ui->graphicsViewChat->scrollToBottom();
}

void CChatViewBase::showHistoryGaps()
{
    HVSession* session = ChatSession::findSession(m_sessionId);
    if (!session)
        return;
    QList<QPair<qint64, qint64>> gaps;
    for (const ChatSession::HistoryGap& gap : ChatSession(session).historyGaps())
        gaps << qMakePair(gap.from, gap.to);
    // With no gaps and no marks there is nothing to do. With no gaps but marks still standing, the
    // empty list is passed on so that the view can drop them.
    if (gaps.isEmpty() && m_ui->graphicsViewChat->gapMarkCount() == 0)
        return;
    m_ui->graphicsViewChat->showGapMarks(gaps);
}

void CChatViewBase::fillGapsInView()
{
    // Called on every scroll step, so the cheap tests come first. m_fillingGap stays set until
    // onGapFilled, which keeps a second fill from starting while one is running.
    if (m_fillingGap || !m_messagesLoaded || m_ui->graphicsViewChat->gapMarkCount() == 0)
        return;
    const QList<qint64> ends = m_ui->graphicsViewChat->gapMarksOnScreen();
    if (ends.isEmpty())
        return;
    m_fillingGap = true;
    // The newest gap on screen first: the one nearest the lines read.
    const qint64 end = *std::max_element(ends.cbegin(), ends.cend());
    m_fillingGapEnd = end;
    const QString id = m_sessionId;
    // The work takes copies of the id and the gap's end and touches nothing of this panel, since
    // it runs off the GUI thread. Its result is only a sign of success: the session, or null if
    // the fill failed.
    BackgroundWorker::instance()->start(
        [id, end]() -> void* { return ChatSession::fillHistoryGap(id, end) ? ChatSession::findSession(id) : nullptr; },
        this, &CChatViewBase::onGapFilled);
}

void CChatViewBase::onGapFilled(void* filled)
{
    // Its lines go in place, the marks to what is still missing. They are
    // all older than the line below the mark she scrolled to: that line
    // stays where she sees it, the new ones above it.
    QScrollBar* bar = m_ui->graphicsViewChat->verticalScrollBar();
    const int value = bar->value();
    // Lines newer than the gap came meanwhile by another road (live, before
    // their own events): they go below what she reads and move nothing.
    if (HVSession* session = ChatSession::findSession(m_sessionId)) {
        // These go in before the maximum is measured below, so their height does not count in the
        // shift. With a gap ending at 400, an unshown line at 450 is added here, while one at 350
        // waits for addUnshownMessages.
        for (HVMessage* message : ChatSession::getSortedMessages(session)) {
            if (static_cast<qint64>(message->getTime()) > m_fillingGapEnd
                && !m_ui->graphicsViewChat->hasMessageItem(message->getID()))
                m_ui->graphicsViewChat->addMessage(message);
        }
    }
    bar->setValue(value);
    const int maximum = bar->maximum();
    m_ui->graphicsViewChat->addUnshownMessages();
    showHistoryGaps();
    // The reading position moves down by as much as the content above it grew: at 200 with the
    // maximum rising from 1000 to 1300, the new value is 500.
    bar->setValue(value + bar->maximum() - maximum);
    // Cleared only after the scroll position is restored, because each setValue above calls
    // fillGapsInView and would otherwise start the next fill halfway through.
    m_fillingGap = false;
    // A failed page waits for the next scroll; one that came goes on while
    // a mark stays on screen.
    if (filled)
        QTimer::singleShot(0, this, &CChatViewBase::fillGapsInView);
}

void CChatViewBase::OnDownloadFinished(const HVFileInfo& file, uint ret)
{
    Q_UNUSED(ret)
    if (file.msg_id == m_sessionId) {
        // A file whose msg_id is the session id belongs to the conversation itself and not to one
        // of its messages, so the title is refreshed.
        updateTitleInfo();
        return;
    }
    HVSession* session = ChatSession::findSession(m_sessionId);
    HVMessage* message = session ? session->getMessage(file.msg_id) : nullptr;
    if (!message)
        return;
    // The message's state is updated first, so that the repaint already draws the new one.
    // Downloads for messages of other sessions find nothing here and are ignored.
    ChatMessage::updateFileState(message);
    m_ui->graphicsViewChat->viewport()->update();
}

// ---- Tip bars ---------------------------------------------------------------------

template <typename Tip> void CChatViewBase::placeTip(Tip* tip)
{
    // The bar lies over the top edge of the chat view at full width. The geometry is taken on each
    // call, as the view may have moved or been resized since.
    const QRect view = m_ui->graphicsViewChat->geometry();
    tip->move(view.topLeft());
    tip->setFixedWidth(view.width());
}

// State 1 is the connected bar, 0 the connecting and not-sent ones. A time of 0 keeps the bar up
// until another call replaces it or the panel hides it.
void CChatViewBase::showNetTip(int state, QString text, int msecs)
{
    if (!m_netTip) {
        m_netTip = new CNetBreakTip(m_ui->groupBoxChatView);
        m_netTip->hide();
    }
    placeTip(m_netTip);
    m_netTip->setState(state);
    m_netTip->setText(text);
    // Every change starts the time anew, or a bar shown again would close
    // when an earlier time runs out.
    if (msecs > 0)
        m_netTip->startTimer(msecs);
    else
        m_netTip->stopTimer();
    m_netTip->raise();
}

void CChatViewBase::showConnectingTip()
{
    if (m_netTip && m_netTip->isVisible()) {
        m_netTip->hide();
        // Lets pending events run for up to a second, so the hidden bar can be painted away before
        // it returns. Other handlers, including those of this panel, may run inside this call.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1000);
    }
    const QString text = m_connectedOnce ? QStringLiteral("您已断开与服务器的连接，正在重新连接...")
                                         : QStringLiteral("正在连接服务器......");
    showNetTip(0, text, 0);
}

void CChatViewBase::showNotSentTip()
{
    // The connecting bar alone does not say that what was typed stayed
    // here; the next connection's bar replaces this one.
    showConnectingTip();
    showNetTip(0, QStringLiteral("未连接服务器，消息未发送"), 0);
}

void CChatViewBase::showConnectedTip()
{
    showNetTip(1, QStringLiteral("连接服务器成功！"), kConnectedTipMs);
}

void CChatViewBase::showChatTip(QString title, QString text)
{
    if (!m_chatTip) {
        m_chatTip = new ChatTip(m_ui->groupBoxChatView);
        m_chatTip->hide();
        // Connected only when the bar is created; connecting on each call would run
        // onAddIndoorStaff several times for one click.
        connect(m_chatTip, &ChatTip::sgOkClick, this, &CChatViewBase::onAddIndoorStaff);
    }
    placeTip(m_chatTip);
    m_chatTip->setTipText(title, text);
    m_chatTip->raise();
}

// The bar is a child of the chat box, which deletes it; that is why the destructor does not
// mention it. A time of 0 starts no timer.
void CChatViewBase::showRiskTip(QString title, QString text, int msecs)
{
    if (!m_riskTip) {
        m_riskTip = new CRiskTip(m_ui->groupBoxChatView);
        m_riskTip->hide();
    }
    placeTip(m_riskTip);
    m_riskTip->setTipText(title, text);
    if (msecs > 0)
        m_riskTip->startTimer(msecs);
    m_riskTip->raise();
}

// ---- Sending: CChatViewBase_sending.cpp -------------------------------------------

// ---- Multi-select -----------------------------------------------------------------

void CChatViewBase::onSelectItem()
{
    CTKSGraphicsView* view = m_ui->graphicsViewChat;
    bool any = false;
    // Stops at the first talk row that is not an object row. A view without one has nothing to
    // select, so the input stays in place.
    for (int i = 0; i < view->getCount() && !any; ++i) {
        CHVChatViewItem* item = view->getItem(i);
        any = dynamic_cast<CHVChatViewItemTalk*>(item) && !dynamic_cast<CHVChatViewItemObject*>(item);
    }
    if (!any)
        return;
    m_ui->groupBoxSendmsg->hide();
    m_ui->widgetTransferMsg->show();
}

void CChatViewBase::onCloseSelectItem()
{
    m_ui->groupBoxSendmsg->show();
    m_ui->widgetTransferMsg->hide();
    // Leaves selection mode as well; hiding the bar alone would leave the rows selectable.
    m_ui->graphicsViewChat->setAllCanSelected(false, true);
}

bool CChatViewBase::pickForwardTargets(QList<SelectTarget>& targets)
{
    // The same member chooser as a single message's forward.
    HVSession* own = ChatSession::getSession(m_sessionId);
    bool numeric = false;
    int unionId = own ? ChatSession(own).getUnionId().toInt(&numeric) : 0;
    if (!numeric)
        unionId = 0;
    // The union id is 0 when there is no session or its id is not a number. An empty result counts
    // as cancelled, and the caller then sends nothing.
    targets = m_ui->graphicsViewChat->actions().chooseForwardTargets(this, unionId);
    return !targets.isEmpty();
}

void CChatViewBase::onTransferMsg()
{
    const QStringList ids = m_ui->graphicsViewChat->getSelectedMsgIds();
    if (ids.isEmpty()) {
        CHVMessageBox::information(this, QStringLiteral("转发消息"), QStringLiteral("请选择需要转发的消息"));
        return;
    }
    QList<SelectTarget> targets;
    if (!pickForwardTargets(targets))
        return;
    // Cancelling the chooser above leaves the selection and the bar untouched, so another target
    // can be picked without selecting again.
    forwardMessages(ids, targets);
    // Done: the bar gives way to the input again, as its close button does.
    onCloseSelectItem();
}

void CChatViewBase::forwardMessages(const QStringList& messageIds, const QList<SelectTarget>& targets)
{
    IImAccountService* im = imService();
    if (!im || !context())
        return;
    const QString buId = SessionData::getUserInfo().buID;
    for (const SelectTarget& target : targets) {
        HVSession* session = nullptr;
        // Kind 2 is a room, reached by its room id. Kinds 0 and 1 are a person, whose private
        // session is opened if needed; kind 1 also passes the group id. Other kinds leave the
        // session null and are skipped.
        if (target.kind == 2) {
            session = ChatSession::getSession(target.roomId);
        } else if (target.kind == 0 || target.kind == 1) {
            HVUser* user = RosterProvider::instance()->getUserByBuId(target.buId, QString(), false);
            if (!user)
                continue;
            const QString unionText = target.kind == 1 ? QString::number(target.grpId) : QString();
            session = ChatSession::openPrivateSession(user->getID(), buId, unionText, false);
        }
        if (!session)
            continue;
        const QString targetId = session->getID();
        // Every target gets its own copy of each message: 3 messages to 2 targets make 6 sends. A
        // message that can no longer be found is skipped without stopping the rest.
        for (const QString& id : messageIds) {
            HVMessage* stored = context()->GetHVMessage(m_sessionId, id);
            if (stored)
                im->SendIMMessage(targetId, ChatMessage::forwardCopy(*stored, buId, targetId));
        }
    }
}

void CChatViewBase::onCollectMsg()
{
    const QStringList ids = m_ui->graphicsViewChat->getSelectedMsgIds();
    if (ids.isEmpty()) {
        CHVMessageBox::information(this, QStringLiteral("收藏消息"), QStringLiteral("请选择需要收藏的消息"));
        return;
    }
    CollectMsgDlg dialog(this);
    dialog.setSessionId(m_sessionId);
    dialog.setMessageIds(ids);
    dialog.exec();
}

QString CChatViewBase::askSaveFolder()
{
    return QFileDialog::getExistingDirectory(
        this, QStringLiteral("请选择保存路径"), QStringLiteral("./"), QFileDialog::ShowDirsOnly);
}

void CChatViewBase::onSaveMsg()
{
    const QStringList ids = m_ui->graphicsViewChat->getSelectedMsgIds();
    if (ids.isEmpty()) {
        CHVMessageBox::information(this, QStringLiteral("保存消息"), QStringLiteral("请选择需要保存的消息"));
        return;
    }
    QList<HVMessage*> messages;
    for (const QString& id : ids) {
        HVMessage* message = context() ? context()->GetHVMessage(m_sessionId, id) : nullptr;
        if (!message)
            continue;
        // One message that is neither file nor picture ends the whole save, before a folder is
        // asked for or anything is copied.
        if (message->getType() != 5 && message->getType() != 6) {
            CHVMessageBox::information(this, QStringLiteral("保存消息"), QStringLiteral("只能保存文件或图片"));
            return;
        }
        messages.append(message);
    }
    const QString folder = askSaveFolder();
    // An empty path means the folder dialog was cancelled.
    if (folder.isEmpty())
        return;
    for (HVMessage* message : messages) {
        ChatMessage chat(*message);
        switch (chat.getFileState()) {
        case ChatMessage::FileNone:
            ChatMessage::downloadAttachment(message);
            break;
        case ChatMessage::FileDownloading:
            CHVMessageBox::information(this, QStringLiteral("保存消息"), QStringLiteral("文件下载中请稍后..."));
            break;
        case ChatMessage::FilePresent:
            CopyToDir(chat.getLocalPath(), folder, false);
            break;
        default:
            break;
        }
    }
    CHVMessageBox::information(this, QStringLiteral("保存消息"), QStringLiteral("保存完毕！"));
}

// ---- Tool-bar popups, capture and history -----------------------------------------

void CChatViewBase::on_pushButtonEmotion_clicked(bool)
{
    if (!m_expression) {
        m_expression = new CMsgExpression(nullptr);
        m_expression->hide();
        connect(m_expression->buttonGroup(), &QButtonGroup::idClicked, this, &CChatViewBase::onExpressionSelected);
    }
    const QPoint local(m_ui->groupBoxSendmsg->x(), m_ui->groupBoxSendmsg->y() + m_ui->groupBoxTitle->height());
    const QPoint global = mapToGlobal(local);
    // The popup sits above the point, so its own height is subtracted: a point at y 600 and a
    // height of 250 put its top at 350.
    m_expression->move(global.x(), global.y() - m_expression->height());
    m_expression->show();
}

void CChatViewBase::on_pushButtonCapOption_clicked(bool)
{
    if (!m_screenshotOption) {
        m_screenshotOption = new CScreenshotOption(nullptr);
        m_screenshotOption->hide();
        connect(m_screenshotOption, &CScreenshotOption::sgChecked, this, &CChatViewBase::onScreenshotHideWindow);
    }
    const QPoint local(m_ui->groupBoxSendmsg->x() + m_ui->pushButtonCapOption->x() + m_ui->frameCap->x(),
        m_ui->groupBoxSendmsg->y() + m_ui->groupBoxTitle->height());
    // Unlike the emotion popup this one opens downwards, below the row of tool buttons.
    m_screenshotOption->move(mapToGlobal(local) + QPoint(0, m_ui->groupBoxSendMenu->height()));
    m_screenshotOption->show();
}

void CChatViewBase::onScreenshotHideWindow(bool hide)
{
    m_hideWindowOnCapture = hide;
}

QImage CChatViewBase::runCapture()
{
    const std::shared_ptr<QPixmap> picture = captureScreen();
    // No picture becomes a null image, which the caller tests before touching the clipboard.
    return picture ? picture->toImage() : QImage();
}

void CChatViewBase::on_pushButtonCap_clicked(bool)
{
    QWidget* webWindow = g_webMainWindow;
    // Noted before anything is hidden, so that a web window that was already hidden is not brought
    // up after the capture.
    const bool webVisible = webWindow && webWindow->isVisible();
    if (m_hideWindowOnCapture) {
        if (g_pMainWindow)
            g_pMainWindow->hide();
        if (webWindow)
            webWindow->hide();
    }
    const QImage image = runCapture();
    if (!image.isNull()) {
        // The capture reaches the input by way of the clipboard, because doPaste takes it from
        // there; this replaces what the user had copied.
        QApplication::clipboard()->setImage(image);
        m_ui->textEditSendMsg->doPaste();
    }
    if (m_hideWindowOnCapture) {
        if (g_pMainWindow)
            g_pMainWindow->show();
        if (webWindow && webVisible)
            webWindow->show();
    }
}

void CChatViewBase::openHistory(const QString& sessionId, const QDate& day)
{
    CHistoryRecord::openHistoryDialog(sessionId, day, QString());
}

void CChatViewBase::on_pushButtonMsgRecord_clicked(bool)
{
    HVSession* session = ChatSession::getSession(m_sessionId);
    if (!session)
        return;
    // The history window's days are the community's.
    QDate day = CommunityCalendar::today();
    const QList<HVMessage*> messages = ChatSession::getSortedMessages(session);
    // Opens the history at the day of the last message, since today may have none; today is used
    // only for an empty conversation.
    if (!messages.isEmpty())
        day = CommunityCalendar::dayOf(qint64(messages.last()->getTime()));
    openHistory(m_sessionId, day);
}

void CChatViewBase::on_pushButtonPhone_clicked(bool)
{
    if (!m_phone) {
        m_phone = new MsgPhoneWnd(nullptr);
        m_phone->hide();
    }
    const QPoint top = m_ui->pushButtonPhone->mapToGlobal(QPoint(m_ui->pushButtonPhone->width() / 2, 0));
    // Centred over the button, 5 pixels above it: a button centre at x 500 and a width of 200 give
    // x 400.
    m_phone->move(top.x() - m_phone->width() / 2, top.y() - 5 - m_phone->height());
    m_phone->show();

    HVSession* session = ChatSession::findSession(m_sessionId);
    if (!session)
        return;
    const ChatSession chat(session);
    QString peer;
    // Decides whose number is shown. Customer service staff get the peer's number in service
    // chats; other users get the service number, or that of the group. Session kinds not listed
    // start no query.
    switch (chat.getSessionKind()) {
    case ChatSessionOrgan:
    case ChatSessionUnion:
        peer = chat.getUserId();
        break;
    case ChatSessionService:
        if (!SessionData::isCustomerService()) {
            m_phone->setPhone(SessionData::getServicePhone());
            return;
        }
        peer = chat.getUserId();
        break;
    case ChatSessionGroupService:
        if (!SessionData::isCustomerService()) {
            const QString group = HVConfiger::instance()->getSingleGroup();
            // A configured single group takes precedence over the group of the conversation.
            m_phone->queryGroupPhone(group.isEmpty() ? chat.getUnionId().toInt() : group.toInt());
            return;
        }
        peer = chat.getUserId();
        break;
    default:
        return;
    }
    m_phone->queryPeerPhone(peer.toInt(), m_sessionId);
}
