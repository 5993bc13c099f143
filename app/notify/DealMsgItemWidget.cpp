/*
 * Shows one trade reminder as a fixed-size card and carries out what its buttons offer. The
 * constructor builds the widgets, connects them and fills the card through setPushMessage, which
 * keeps a copy of the message; the button handlers later read their ids from that copy. Joining a
 * chat is the longest path: two look-ups run one after the other on the thread pool, and their
 * results return to the card's thread, which opens the room or offers to apply for entry. Content
 * holding web addresses becomes escaped markup with links, other content stays plain text.
 */
#include "DealMsgItemWidget.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "ApplyJoinChatDlg.h"
#include "CHVMessageBox.h"
#include "ChatSession.h"
#include "ComplainDlg.h"
#include "EventMessageReceiver.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "JoinChatBody.h"
#include "NoticeTreeCard.h"
#include "PhoneDlg.h"
#include "PushMessageHandler.h"
#include "QIconPushButton.h"
#include "SessionData.h"

#include <QDesktopServices>
#include <QFrame>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QUrl>
#include <QVBoxLayout>
#include <QtConcurrent>

namespace {

constexpr uint kAppEventOpenSession = 1001;
// Holds a non-ASCII font name, so it has to be read with fromUtf8; fromLatin1 would garble the
// name.
constexpr auto kButtonStyle =
    "QPushButton{border:1px solid #2087d3;border-radius:2px;background-color:#ffffff;color:#2087d3;padding:5px;"
    "font:14px \"微软雅黑\";}"
    "QPushButton:hover{border:0px solid #2087d3;border-radius:2px;background-color:#4ab0fb;color:#ffffff;}"
    "QPushButton:pressed{border:0px solid #2087d3;border-radius:2px;background-color:#29a1f7;color:#ffffff;}";
constexpr auto kPhoneIcon = ":/Resources/mine/icon_phone.png";

// Gives an empty id when there is no context service or no current user, so callers need no null
// checks of their own.
QString myId()
{
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    return me ? me->getID() : QString();
}

// Plain copy of the reply's fields, so that a result can travel from the pool thread to the card
// by value. The defaults read as a failed request.
struct JoinAnswer
{
    bool ok = false;
    int exist = 0;
    int applied = 0;
};

// Reads the reply straight after the call, so it belongs on a pool thread and not on the card's.
// The check value selects the request: the join button passes 1 to learn the current state,
// askToJoin passes 3 to send the application.
JoinAnswer askServer(const QString& me, const QString& roomId, int check)
{
    ApiResponse<JoinChatBody> reply;
    ApiService::instance()->applyJoinChatRoom(me, roomId, check, &reply);
    return JoinAnswer { reply.isSuccess(), reply.body.exist, reply.body.applay };
}

// Web addresses of a reminder's text: up to the first space, quote, angle
// bracket or full-width character, without the punctuation that closes a
// sentence.
const QRegularExpression& webAddress()
{
    static const QRegularExpression pattern(
        QStringLiteral("https?://[^\\s<>\"'\\x{3000}-\\x{303F}\\x{4E00}-\\x{9FFF}\\x{FF00}-\\x{FFEF}]+"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// Accepts http and https with a host and nothing else. It is applied twice, when a link is built
// and again when it is clicked, so both places follow the same rule.
bool isWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty()
        && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// The server's text as the label's own markup: every piece escaped, its web
// addresses as links; empty when it holds none (the label then shows the
// text itself, as plain text).
QString linkedText(const QString& text)
{
    QString out;
    int done = 0;
    bool linked = false;
    QRegularExpressionMatchIterator it = webAddress().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        QString address = match.captured();
        while (!address.isEmpty() && QStringLiteral(".,;:!?)]}").contains(address.back()))
            address.chop(1);
        // A rejected match leaves done where it was, so its characters are not lost: they go out,
        // escaped, with the next plain piece or the tail.
        if (!isWebAddress(QUrl(address, QUrl::StrictMode)))
            continue;
        out += text.mid(done, match.capturedStart() - done).toHtmlEscaped();
        // One arg call fills both places and does not scan the inserted text again, so percent
        // escapes such as %20 inside the address stay intact.
        out += QStringLiteral("<a href=\"%1\">%1</a>").arg(address.toHtmlEscaped());
        done = match.capturedStart() + address.size();
        linked = true;
    }
    if (!linked)
        return QString();
    out += text.mid(done).toHtmlEscaped();
    // Rich text would otherwise collapse runs of spaces and line breaks that the plain-text form
    // keeps.
    return QStringLiteral("<span style=\"white-space:pre-wrap\">") + out + QStringLiteral("</span>");
}

// Runs work on the global thread pool and hands its result to done on the context's thread. The
// watcher is a child of context, so when context is destroyed first, done is never called,
// although work itself still runs to its end. Callers name T explicitly because it cannot be
// deduced from a lambda.
template <typename T>
void runInBackground(QObject* context, std::function<T()> work, std::function<void(T)> done)
{
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, context, [watcher, done] {
        // Deletion is deferred to the event loop, so the watcher still exists when its result is
        // read on the next line.
        watcher->deleteLater();
        done(watcher->result());
    });
    // Set after the connection is made, so that a job that finishes at once still has its finished
    // signal delivered.
    watcher->setFuture(QtConcurrent::run(std::move(work)));
}

} // namespace

DealMsgItemWidget::DealMsgItemWidget(const PushMessage& msg, QWidget*)
    : QWidget(nullptr)
{
    setObjectName(QStringLiteral("DealMsgItemWidget"));
    // DealMsgView takes the row height from this size and also writes 160px into its list style;
    // change them together.
    setFixedSize(540, 160);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setVerticalSpacing(0);
    gridLayout->setContentsMargins(11, 0, 11, 5);
    labelTime = new QLabel(this);
    labelTime->setObjectName(QStringLiteral("labelTime"));
    labelTime->setTextFormat(Qt::PlainText);
    labelTime->setMaximumHeight(20);
    labelTime->setAlignment(Qt::AlignCenter);
    labelTime->setStyleSheet(QStringLiteral("color: rgb(153, 153, 153);"));
    gridLayout->addWidget(labelTime, 0, 0, 1, 2);
    groupBox = new QGroupBox(this);
    groupBox->setObjectName(QStringLiteral("groupBox"));
    groupBox->setStyleSheet(QStringLiteral(".QGroupBox{ border: 1px solid rgb(215, 215, 215); border-radius: 5px; }"));
    gridLayout->addWidget(groupBox, 1, 0, 1, 2);
    verticalLayout = new QVBoxLayout(groupBox);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(4);
    verticalLayout->setContentsMargins(10, 5, 10, 5);

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    labelTitle = new QLabel(groupBox);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelTitle->setTextFormat(Qt::PlainText);
    labelTitle->setMaximumHeight(28);
    labelTitle->setStyleSheet(
        QStringLiteral(".QLabel{border:0px;background:transparent;color:#454545;font:bold 14px; }"));
    labelTag = new QLabel(QStringLiteral("标签"), groupBox);
    labelTag->setObjectName(QStringLiteral("labelTag"));
    labelTag->setTextFormat(Qt::PlainText);
    labelTag->setMaximumHeight(20);
    labelTag->setStyleSheet(QStringLiteral("QLabel{color:#FF8E45;border:1px solid #FF8E45;border-radius:3px;"
                                           "background-color:#FFF5EB;font:14px;}"));
    pushButtonClose = new QPushButton(groupBox);
    pushButtonClose->setObjectName(QStringLiteral("pushButtonClose"));
    pushButtonClose->setFixedSize(14, 14);
    pushButtonClose->setCursor(Qt::PointingHandCursor);
    pushButtonClose->setToolTip(QStringLiteral("删除"));
    pushButtonClose->setStyleSheet(QStringLiteral(
        ".QPushButton{margin:0px 0px 0px 0px; border-image:url(:/Resources/msgpage/delete.png)}"
        ".QPushButton:hover{margin:0px 0px 0px 0px; border-image:url(:/Resources/msgpage/delete_on.png)}"
        ".QPushButton:pressed{margin:0px 0px 0px 0px; border-image:url(:/Resources/msgpage/delete_on.png)}"));
    horizontalLayout->addWidget(labelTitle);
    horizontalLayout->addWidget(labelTag);
    horizontalLayout->addItem(new QSpacerItem(217, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    horizontalLayout->addWidget(pushButtonClose);
    verticalLayout->addLayout(horizontalLayout);

    labelContent = new QLabel(groupBox);
    labelContent->setObjectName(QStringLiteral("labelContent"));
    labelContent->setTextFormat(Qt::PlainText);
    labelContent->setMinimumSize(458, 30);
    labelContent->setFont(QFont(QStringLiteral("微软雅黑")));
    labelContent->setStyleSheet(QStringLiteral("font: 14px \"微软雅黑\"; color: #666666;"));
    labelContent->setWordWrap(true);
    // Links are the label's own markup around escaped text; only web pages
    // go to the browser.
    labelContent->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    // With this off, QLabel emits linkActivated instead of opening the link itself, which gives
    // the handler below the chance to check the address first.
    labelContent->setOpenExternalLinks(false);
    connect(labelContent, &QLabel::linkActivated, this, [](const QString& link) {
        const QUrl url(link, QUrl::StrictMode);
        if (isWebAddress(url))
            QDesktopServices::openUrl(url);
    });
    verticalLayout->addWidget(labelContent);

    line = new QFrame(groupBox);
    line->setObjectName(QStringLiteral("line"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedHeight(2);
    line->setStyleSheet(QStringLiteral("border-top: 1px solid rgb(215, 215, 215);"));
    verticalLayout->addWidget(line);

    horizontalLayout_2 = new QHBoxLayout;
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(6);
    horizontalLayout_2->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    const auto makeButton = [this](const char* name, const QString& text) {
        auto* button = new QPushButton(text, groupBox);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    pushButtonDetail = makeButton("pushButtonDetail", QStringLiteral("详情"));
    pushButtonBuyer = new QIconPushButton(groupBox);
    pushButtonBuyer->setObjectName(QStringLiteral("pushButtonBuyer"));
    pushButtonBuyer->setText(QStringLiteral("买家"));
    pushButtonBuyer->setFixedSize(60, 26);
    pushButtonSeller = new QIconPushButton(groupBox);
    pushButtonSeller->setObjectName(QStringLiteral("pushButtonSeller"));
    pushButtonSeller->setText(QStringLiteral("卖家"));
    pushButtonSeller->setFixedSize(60, 26);
    pushButtonMsgRecord = makeButton("pushButtonMsgRecord", QStringLiteral("查看聊天记录"));
    pushButtonJoin = makeButton("pushButtonJoin", QStringLiteral("进入沟通"));
    pushButtonComplain = makeButton("pushButtonComplain", QStringLiteral("投诉"));
    // The element type is spelled out because the list mixes QPushButton and QIconPushButton
    // pointers, from which the loop could not deduce a common type.
    for (QPushButton* button : std::initializer_list<QPushButton*> { pushButtonDetail, pushButtonBuyer,
             pushButtonSeller, pushButtonMsgRecord, pushButtonJoin, pushButtonComplain }) {
        button->setFixedHeight(26);
        button->setCursor(Qt::PointingHandCursor);
        button->setFont(QFont(QStringLiteral("微软雅黑")));
        button->setStyleSheet(QString::fromUtf8(kButtonStyle));
        horizontalLayout_2->addWidget(button);
    }
    verticalLayout->addLayout(horizontalLayout_2);

    initConnections();
    // Comes last because it touches the labels, the separator and the six action buttons created
    // above.
    setPushMessage(msg);
}

void DealMsgItemWidget::initConnections()
{
    // The tag and the close button start hidden; setPushMessage updates the tag's text but not its
    // visibility.
    labelTag->hide();
    pushButtonClose->hide();
    const QString icon = QString::fromLatin1(kPhoneIcon);
    for (QIconPushButton* button : { pushButtonBuyer, pushButtonSeller }) {
        button->setContentsMargins(5, 0, 5, 0);
        button->SetIcon(icon, icon, icon, 20);
    }
    connect(pushButtonBuyer, &QPushButton::clicked, this, &DealMsgItemWidget::onPushButtonBuyerClicked);
    connect(pushButtonSeller, &QPushButton::clicked, this, &DealMsgItemWidget::onPushButtonSellerClicked);
    connect(pushButtonDetail, &QPushButton::clicked, this, &DealMsgItemWidget::onPushButtonDetailClicked);
    connect(pushButtonMsgRecord, &QPushButton::clicked, this, &DealMsgItemWidget::onPushButtonMsgRecordClicked);
    connect(pushButtonJoin, &QPushButton::clicked, this, &DealMsgItemWidget::onPushButtonJoinClicked);
    connect(pushButtonComplain, &QPushButton::clicked, this, &DealMsgItemWidget::onPushButtonComplainClicked);
    connect(pushButtonClose, &QPushButton::clicked, this, &DealMsgItemWidget::onPushButtonCloseClicked);
}

void DealMsgItemWidget::setPushMessage(const PushMessage& msg)
{
    // Kept before anything else, since the click handlers take their ids from m_push and not from
    // the widgets. Each button's visibility is set both ways, so the same card can be refilled
    // with a different kind of message.
    m_push = msg;
    const bool detail = PushMessageHandler::hasDetail(msg);
    const bool buyer = PushMessageHandler::hasBuyerAction(msg);
    const bool seller = PushMessageHandler::hasSellerAction(msg);
    const bool chat = PushMessageHandler::hasChatActions(msg);
    pushButtonDetail->setVisible(detail);
    pushButtonBuyer->setVisible(buyer);
    pushButtonSeller->setVisible(seller);
    pushButtonMsgRecord->setVisible(chat);
    pushButtonJoin->setVisible(chat);
    pushButtonComplain->setVisible(PushMessageHandler::canComplain(msg));
    // The same button and handler serve both cases; only the caption changes, to the order list
    // for ORD_S_004.
    pushButtonDetail->setText(
        msg.busiType == QLatin1String("ORD_S_004") ? QStringLiteral("订单列表") : QStringLiteral("详情"));
    // The separator goes away when none of these four rules grants a button, so no line is drawn
    // above an empty row.
    line->setVisible(detail || buyer || seller || chat);
    setDisplayTexts({ msg.serverTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")), msg.title, msg.content,
        msg.param(QStringLiteral("grpAbbr")) });
}

void DealMsgItemWidget::setDisplayTexts(const QStringList& texts)
{
    // Checked up front because the at calls below require four entries.
    if (texts.size() < 4)
        return;
    labelTime->setText(texts.at(0));
    labelTitle->setText(NoticeTreeCard::shownTitle(texts.at(1)));
    const QString content = NoticeTreeCard::shownContent(texts.at(2));
    const QString linked = linkedText(content);
    // Chosen anew on each call: a card that showed links before must return to plain text, or
    // markup characters in the next message would be interpreted.
    labelContent->setTextFormat(linked.isEmpty() ? Qt::PlainText : Qt::RichText);
    labelContent->setText(linked.isEmpty() ? content : linked);
    labelTag->setText(NoticeTreeCard::shownTitle(texts.at(3)));
}

void DealMsgItemWidget::onPushButtonBuyerClicked()
{
    PhoneDlg dialog(this);
    // The query is started before exec, which blocks this handler until the dialog is closed.
    dialog.queryPhone(QStringLiteral("买家手机号："), m_push.param(QStringLiteral("buyerUserId")));
    dialog.exec();
}

void DealMsgItemWidget::onPushButtonSellerClicked()
{
    PhoneDlg dialog(this);
    dialog.queryPhone(QStringLiteral("卖家手机号："), m_push.param(QStringLiteral("sellerUserId")));
    dialog.exec();
}

void DealMsgItemWidget::onPushButtonDetailClicked()
{
    PushMessageHandler::instance()->openPushMessageDetail(m_push, nullptr);
}

void DealMsgItemWidget::onPushButtonMsgRecordClicked()
{
    // The history dialog is a callback that may not be set; the click then does nothing. It
    // receives the room and the day of the message, so the record can open at that date.
    const auto history = PushMessageHandler::instance()->dialogs().history;
    if (history)
        history(m_push.param(QStringLiteral("roomId")), m_push.serverTime().date());
}

void DealMsgItemWidget::onPushButtonComplainClicked()
{
    ComplainDlg dialog(true, this);
    // The first organisation id is the user's own, from the session data; the second comes from
    // the message, as do the group, order and refund numbers.
    dialog.setComplainInfo(m_push.intParam(QStringLiteral("grpId")), SessionData::getOrganInfo().id,
        m_push.intParam(QStringLiteral("organId")), m_push.param(QStringLiteral("orderSn")),
        m_push.param(QStringLiteral("refundSn")));
    dialog.exec();
}

void DealMsgItemWidget::onPushButtonCloseClicked()
{
    // Closing merely hides the card; the signal is what lets the owning list drop the row that
    // held it.
    close();
    emit sgClose(this);
}

void DealMsgItemWidget::onPushButtonJoinClicked()
{
    // Both ids are read here, on the card's thread, and captured by value, so the background work
    // touches neither the card nor the session context.
    const QString roomId = m_push.param(QStringLiteral("roomId"));
    const QString me = myId();
    // The look-up lists a room it does not know; sessions are made on this
    // thread only.
    if (!roomId.isEmpty() && !ChatSession::findSession(roomId)) {
        // Registers the unknown room as a hidden session first, so that the background look-up
        // finds an entry for it and the user does not yet see a conversation they may not be
        // allowed to enter.
        ChatSession local;
        local->setID(roomId);
        local->setType(HV_SESSION_ROOM);
        local.setIsHidden(true);
        ChatSession::createSession(local.session(), true, false);
    }
    // Both look-ups may ask the server: the pool asks, this card acts.
    pushButtonJoin->setEnabled(false);
    runInBackground<int>(
        this,
        [roomId] { return ChatSession::hasMyOrganMember(roomId) ? 1 : 0; },
        [this, roomId, me](int colleague) {
            // Someone of the user's own organisation is already in the room, so it is joined
            // directly and the server is not asked about an application.
            if (colleague) {
                pushButtonJoin->setEnabled(true);
                ChatSession::joinChatRoom(roomId);
                return;
            }
            // The second job is started from the first one's callback, which keeps the order and
            // means the request is made only when no colleague was found.
            runInBackground<JoinAnswer>(
                this, [me, roomId] { return askServer(me, roomId, 1); },
                [this, roomId](JoinAnswer answer) {
                    pushButtonJoin->setEnabled(true);
                    // A failed request ends quietly: the button works again and the user can
                    // retry.
                    if (!answer.ok)
                        return;
                    // Remembered in the card because askToJoin passes it on to the dialog.
                    applied = answer.applied != 0;
                    // A non-zero value leads straight to the room: the session is looked up again,
                    // created without the hidden flag if it is missing, and then opened by the
                    // event. Zero leads to the application dialog.
                    if (answer.exist != 0) {
                        if (!ChatSession::findSession(roomId)) {
                            ChatSession local;
                            local->setID(roomId);
                            local->setType(HV_SESSION_ROOM);
                            ChatSession::createSession(local.session(), true, false);
                        }
                        HVEventMessage event;
                        event.setID(roomId);
                        EventMessageReceiver::instance()->sendEvent(kAppEventOpenSession, event);
                        return;
                    }
                    askToJoin(roomId);
                });
        });
}

void DealMsgItemWidget::askToJoin(const QString& roomId)
{
    ApplyJoinChatDlg dialog(this);
    // Set before exec so that the dialog already knows about an earlier application when it
    // appears. Leaving it without accepting sends nothing.
    dialog.setApplied(applied);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString me = myId();
    // The message box takes the card as its parent; a QPointer turns null if the card is
    // destroyed, where a raw pointer would dangle.
    QPointer<DealMsgItemWidget> self(this);
    runInBackground<JoinAnswer>(
        this, [me, roomId] { return askServer(me, roomId, 3); },
        [self](JoinAnswer answer) {
            CHVMessageBox::information(self, QStringLiteral("申请加入"),
                answer.ok ? QStringLiteral("发送申请成功，等待同意！") : QStringLiteral("发送申请失败！"));
        });
}
