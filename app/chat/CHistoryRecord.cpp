/*
 * Shows the messages of one chat session in three filtered views, plus a fourth view for search
 * results. All four share one session, either one that ChatSession already knows or one owned by
 * this window. Picking a date clears the three filtered views, fetches that day on a worker
 * thread, merges the reply into the session on the GUI thread and then fills the views from it. A
 * request counter drops replies to an older pick. Searching uses only its own view and leaves the
 * other three as they are.
 */
#include "CHistoryRecord.h"

#include <QButtonGroup>
#include <QDateTime>
#include <QFutureWatcher>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent>

#include "ApiService.h"
#include "CHVChatViewConfiguration.h"
#include "CPhpDialog.h"
#include "CHVMessageBox.h"
#include "CTKSGraphicsView.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "CommunityCalendar.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "IContextService.h"
#include "MsgRecordsBody.h"
#include "MyChatViewModelAccess.h"
#include "ProgramWindows.h"

namespace {

// The first three numbers are button ids in m_filterGroup, page indexes in the stack and indexes
// into kFilters at once. All four must keep the order in which setupUi() adds the pages.
constexpr int kPageAll = 0;
constexpr int kPageFile = 1;
constexpr int kPagePic = 2;
constexpr int kPageSearch = 3;
// One message type per page; 6 and 5 are the types that onMessageAdded() sends to the file and
// picture views. There is no entry for kPageSearch, so index 3 must not be used here.
constexpr int kFilters[] = { CTKSGraphicsView::kAllTypes, 6, 5 };

constexpr auto kFilterButtonStyle
    = "QPushButton{border:1px solid #d3dce6;border-radius:2px;color:#999999;background:#ffffff;font-size:14px;}"
      "QPushButton:checked{border:0px;background-color:#4ab0fb;color:#ffffff;}";
constexpr auto kViewStyle
    = "QGraphicsView{background-color:#f9fafc;border:0px;}"
      "QScrollBar:vertical{width:7px;background:transparent;margin:0px;}"
      "QScrollBar::handle:vertical{background:rgba(100,100,100,20%);border-radius:3px;}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}";
constexpr auto kBlueButtonStyle
    = "QPushButton{background-color:#29A1F7;color:#ffffff;border:0px;border-radius:2px;}"
      "QPushButton:hover{background-color:#4ab0fb;}QPushButton:pressed{background-color:#2087d3;}";
constexpr auto kLinkButtonStyle
    = "QPushButton{border:0px;background:transparent;color:#20a0ff;}QPushButton:hover{text-decoration:underline;}";

// Carries one day's reply from the worker thread to the GUI thread, so that the worker touches
// neither the window nor the session.
struct DayFetch
{
    bool ok = false;
    MsgRecordsBody body;
};

QPushButton* makeButton(QWidget* parent, const char* name, const QString& text = QString())
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Builds the style sheet of one paging button; index runs from 1 to 4, as the picture names do.
// For index 2 the row is kPictures[1], so %1 becomes 2-0.png and %2 becomes 2-1.png. The pressed
// rule stands after the hover rule because both usually match during a click, and of two equal
// rules the later one wins.
QString pageButtonStyle(int index)
{
    // Disabled, normal, hover and pressed pictures of each paging button.
    static const char* const kPictures[4][4] = {
        { ":/Resources/Historyrecord/1-0.png", ":/Resources/Historyrecord/1-1.png",
            ":/Resources/Historyrecord/1-2.png", ":/Resources/Historyrecord/1-3.png" },
        { ":/Resources/Historyrecord/2-0.png", ":/Resources/Historyrecord/2-1.png",
            ":/Resources/Historyrecord/2-2.png", ":/Resources/Historyrecord/2-3.png" },
        { ":/Resources/Historyrecord/3-0.png", ":/Resources/Historyrecord/3-1.png",
            ":/Resources/Historyrecord/3-2.png", ":/Resources/Historyrecord/3-3.png" },
        { ":/Resources/Historyrecord/4-0.png", ":/Resources/Historyrecord/4-1.png",
            ":/Resources/Historyrecord/4-2.png", ":/Resources/Historyrecord/4-3.png" },
    };
    const auto* p = kPictures[index - 1];
    return QStringLiteral("QPushButton{border:0px;border-image:url(%2);}"
                          "QPushButton:disabled{border-image:url(%1);}"
                          "QPushButton:hover{border-image:url(%3);}"
                          "QPushButton:pressed{border-image:url(%4);}")
        .arg(QLatin1String(p[0]), QLatin1String(p[1]), QLatin1String(p[2]), QLatin1String(p[3]));
}

} // namespace

CHistoryRecord::CHistoryRecord(const QString& sessionId, QWidget* parent)
    : QFrame(parent)
    , m_sessionId(sessionId)
{
    m_session = ChatSession::findSession(sessionId);
    // A session found here is borrowed. If there is none, the window makes a new one with the same
    // id and owns it through m_ownSession, so m_session is set in both cases and a day's reply has
    // somewhere to go.
    if (!m_session) {
        m_ownSession = std::make_unique<HVSession>();
        m_ownSession->setID(sessionId);
        m_session = m_ownSession.get();
    }

    setupUi();
    groupBoxPopupSearch->hide();
    frameWideSearch->hide();
    frameWideSearch->setFixedWidth(0);
    labelCalendar->hide();

    // Without a parent the calendar is a window of its own and can reach beyond this frame; in
    // return the destructor must delete it.
    m_calendar = new CommunityCalendar(nullptr);
    connect(m_calendar, &QCalendarWidget::clicked, this, &CHistoryRecord::on_calendar_clicked);

    for (CTKSGraphicsView* v : { graphicsViewChatAll, graphicsViewChatFile, graphicsViewChatPic, graphicsViewChatSearch })
        v->configure(new CHVChatViewConfiguration(CHVChatViewMode_History, 1000, new MyChatViewModelAccess(m_session), 5));

    m_filterGroup = new QButtonGroup(this);
    m_filterGroup->addButton(pushButtonAll, kPageAll);
    m_filterGroup->addButton(pushButtonFile, kPageFile);
    m_filterGroup->addButton(pushButtonPic, kPagePic);
    connect(m_filterGroup, &QButtonGroup::idClicked, this, &CHistoryRecord::on_menuchange);
    pushButtonAll->setChecked(true);
    // setChecked() does not make the group emit idClicked, while click() does, and that brings the
    // stack to the first page through on_menuchange(). The connection above must already exist.
    pushButtonAll->click();

    connect(lineEditPopUpSearchKey, &QLineEdit::returnPressed, this, &CHistoryRecord::on_pushButtonPopUpSearch_clicked);
    connect(pushButtonPopupSearchShow, &QPushButton::clicked, this,
        &CHistoryRecord::on_pushButtonPopupSearchShow_clicked);
    connect(pushButtonPopUpSearch, &QPushButton::clicked, this, &CHistoryRecord::on_pushButtonPopUpSearch_clicked);
    connect(pushButtonWideSearch, &QPushButton::clicked, this, &CHistoryRecord::on_pushButtonWideSearch_clicked);
    connect(pushButtonReturn, &QPushButton::clicked, this, &CHistoryRecord::on_pushButtonReturn_clicked);
    connect(pushButtonCalendar, &QPushButton::clicked, this, &CHistoryRecord::on_pushButtonCalendar_clicked);
    connect(pushButtonFirstPage, &QPushButton::clicked, this, &CHistoryRecord::on_pushButtonFirstPage_clicked);
    connect(pushButtonPageup, &QPushButton::clicked, this, &CHistoryRecord::on_pushButtonPageup_clicked);
    connect(pushButtonPagedown, &QPushButton::clicked, this, &CHistoryRecord::on_pushButtonPagedown_clicked);
    connect(pushButtonLastPage, &QPushButton::clicked, this, &CHistoryRecord::on_pushButtonLastPage_clicked);

    for (CTKSGraphicsView* v : { graphicsViewChatAll, graphicsViewChatFile, graphicsViewChatPic, graphicsViewChatSearch })
        v->setSession(m_session);
    graphicsViewChatAll->loadPage(0, kFilters[kPageAll]);
    graphicsViewChatFile->loadPage(0, kFilters[kPageFile]);
    graphicsViewChatPic->loadPage(0, kFilters[kPagePic]);

    labelCalendarVal->clear();
    framePageOperator->hide();
}

// Opens the history in a dialog that does not block the main window. The returned record has not
// loaded the day yet: the search starts 100 ms later from the event loop, and sgDateShown tells
// when the views have been filled.
CHistoryRecord* CHistoryRecord::openHistoryDialog(const QString& sessionId, QDate date, const QString& title)
{
    CPhpDialog* dialog = CPhpDialog::createDialog(800, 700, g_pMainWindow, Qt::NonModal);
    dialog->setPageTitle(title.isEmpty() ? QStringLiteral("消息记录") : title);
    dialog->setZoom(false);
    auto* record = new CHistoryRecord(sessionId);
    dialog->setBrowser(record);
    // No button of the window is pressed by Return: with no field focused
    // the dialog would press its first one, the title bar's.
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        button->setAutoDefault(false);
    dialog->show();
    record->searchDate(date, 100);
    return record;
}

// Only the first ten characters count, so a time of day after the date is ignored. Text that does
// not fit the pattern, such as an empty string or a month written with one digit, opens today.
CHistoryRecord* CHistoryRecord::openHistoryDialog(const QString& sessionId, const QString& date, const QString& title)
{
    const QDate day = QDate::fromString(date.left(10), QStringLiteral("yyyy-MM-dd"));
    return openHistoryDialog(sessionId, day.isValid() ? day : CommunityCalendar::today(), title);
}

// The views are child widgets, and the QWidget destructor deletes those only after the members of
// this class are gone, m_ownSession among them. The bubbles must therefore be cleared in this
// body, while the session still exists.
CHistoryRecord::~CHistoryRecord()
{
    delete m_calendar;
    // The bubbles point into the session: they go first.
    for (CTKSGraphicsView* v : { graphicsViewChatAll, graphicsViewChatFile, graphicsViewChatPic, graphicsViewChatSearch })
        v->clearMessages();
}

// Builds the rows from top to bottom and sets the widget pointers that the constructor uses right
// afterwards. It makes no connections and loads no messages.
void CHistoryRecord::setupUi()
{
    setObjectName(QStringLiteral("historyrecord"));
    resize(738, 640);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    frameHistory = new QFrame(this);
    frameHistory->setObjectName(QStringLiteral("frameHistory"));
    frameHistory->setFrameShape(QFrame::NoFrame);
    outer->addWidget(frameHistory);
    auto* column = new QVBoxLayout(frameHistory);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    groupBoxOption = new QGroupBox(frameHistory);
    groupBoxOption->setObjectName(QStringLiteral("groupBoxOption"));
    groupBoxOption->setFixedHeight(50);
    groupBoxOption->setStyleSheet(
        QStringLiteral("QGroupBox{background-color:#F9FAFC;border:0px;border-bottom:1px solid #d3dce6;}"));
    auto* options = new QHBoxLayout(groupBoxOption);
    options->setSpacing(10);
    options->setContentsMargins(10, 10, 10, 10);
    pushButtonAll = makeButton(groupBoxOption, "pushButtonAll", QStringLiteral("全部"));
    pushButtonFile = makeButton(groupBoxOption, "pushButtonFile", QStringLiteral("文件"));
    pushButtonPic = makeButton(groupBoxOption, "pushButtonPic", QStringLiteral("图片"));
    for (QPushButton* b : { pushButtonAll, pushButtonFile, pushButtonPic }) {
        b->setFixedSize(68, 30);
        b->setCheckable(true);
        b->setStyleSheet(QLatin1String(kFilterButtonStyle));
        options->addWidget(b);
    }
    options->addStretch();
    frameDateChoose = new QFrame(groupBoxOption);
    frameDateChoose->setObjectName(QStringLiteral("frameDateChoose"));
    frameDateChoose->setFixedHeight(30);
    // The leading dot limits the rule to plain QFrame objects. QLabel derives from QFrame, so
    // without the dot both labels would get the border too.
    frameDateChoose->setStyleSheet(QStringLiteral(".QFrame{border:1px solid #d3dce6;border-radius:2px;}"));
    auto* dateRow = new QHBoxLayout(frameDateChoose);
    dateRow->setContentsMargins(5, 0, 5, 0);
    labelCalendar = new QLabel(QStringLiteral("日期："), frameDateChoose);
    labelCalendar->setObjectName(QStringLiteral("labelCalendar"));
    labelCalendarVal = new QLabel(frameDateChoose);
    labelCalendarVal->setObjectName(QStringLiteral("labelCalendarVal"));
    pushButtonCalendar = makeButton(frameDateChoose, "pushButtonCalendar");
    pushButtonCalendar->setFixedSize(20, 20);
    pushButtonCalendar->setToolTip(QStringLiteral("日期"));
    pushButtonCalendar->setStyleSheet(
        QStringLiteral("QPushButton{border:0px;border-image:url(:/Resources/Historyrecord/calendar.png);}"
                       "QPushButton:hover{border-image:url(:/Resources/Historyrecord/calendar2.png);}"));
    dateRow->addWidget(labelCalendar);
    dateRow->addWidget(labelCalendarVal);
    dateRow->addWidget(pushButtonCalendar);
    options->addWidget(frameDateChoose);
    column->addWidget(groupBoxOption);

    stackedWidgetChatView = new QStackedWidget(frameHistory);
    stackedWidgetChatView->setObjectName(QStringLiteral("stackedWidgetChatView"));
    const char* pages[] = { "pageChatAll", "pageChatFile", "pageChatPic", "pageChatSearch" };
    const char* views[] = { "graphicsViewChatAll", "graphicsViewChatFile", "graphicsViewChatPic",
        "graphicsViewChatSearch" };
    // Addresses of the members, so that the loop can store each new view in its own field. The
    // three arrays must stay in the same order as the kPage constants.
    CTKSGraphicsView** targets[] = { &graphicsViewChatAll, &graphicsViewChatFile, &graphicsViewChatPic,
        &graphicsViewChatSearch };
    for (int i = 0; i < 4; ++i) {
        auto* page = new QWidget(stackedWidgetChatView);
        page->setObjectName(QLatin1String(pages[i]));
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        if (i == kPageSearch) {
            groupBoxReturn = new QGroupBox(page);
            groupBoxReturn->setObjectName(QStringLiteral("groupBoxReturn"));
            groupBoxReturn->setFixedHeight(30);
            groupBoxReturn->setStyleSheet(QStringLiteral("QGroupBox{background-color:#e1edf7;border:0px;}"));
            auto* row = new QHBoxLayout(groupBoxReturn);
            row->setContentsMargins(10, 0, 10, 0);
            labelSearchNum = new QLabel(QStringLiteral("已搜索到0条消息记录"), groupBoxReturn);
            labelSearchNum->setObjectName(QStringLiteral("labelSearchNum"));
            pushButtonReturn = makeButton(groupBoxReturn, "pushButtonReturn", QStringLiteral("返回"));
            pushButtonReturn->setStyleSheet(QLatin1String(kLinkButtonStyle));
            row->addWidget(labelSearchNum);
            row->addStretch();
            row->addWidget(pushButtonReturn);
            layout->addWidget(groupBoxReturn);
        }
        auto* view = new CTKSGraphicsView(page);
        view->setObjectName(QLatin1String(views[i]));
        view->setStyleSheet(QLatin1String(kViewStyle));
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        layout->addWidget(view);
        *targets[i] = view;
        stackedWidgetChatView->addWidget(page);
    }
    graphicsViewChatAll->setMinimumWidth(320);
    column->addWidget(stackedWidgetChatView);

    groupBoxPopupSearch = new QGroupBox(frameHistory);
    groupBoxPopupSearch->setObjectName(QStringLiteral("groupBoxPopupSearch"));
    groupBoxPopupSearch->setFixedHeight(50);
    groupBoxPopupSearch->setStyleSheet(QStringLiteral("QGroupBox{background-color:#e1edf7;border:0px;}"));
    auto* popupRow = new QHBoxLayout(groupBoxPopupSearch);
    popupRow->setContentsMargins(10, 10, 10, 10);
    lineEditPopUpSearchKey = new QLineEdit(groupBoxPopupSearch);
    lineEditPopUpSearchKey->setObjectName(QStringLiteral("lineEditPopUpSearchKey"));
    lineEditPopUpSearchKey->setFixedHeight(30);
    lineEditPopUpSearchKey->setPlaceholderText(QStringLiteral("搜索沟通记录"));
    pushButtonPopUpSearch = makeButton(groupBoxPopupSearch, "pushButtonPopUpSearch", QStringLiteral("确定"));
    pushButtonPopUpSearch->setFixedSize(40, 30);
    pushButtonPopUpSearch->setStyleSheet(QLatin1String(kBlueButtonStyle));
    popupRow->addWidget(lineEditPopUpSearchKey);
    popupRow->addWidget(pushButtonPopUpSearch);
    column->addWidget(groupBoxPopupSearch);

    groupBoxSearch = new QGroupBox(frameHistory);
    groupBoxSearch->setObjectName(QStringLiteral("groupBoxSearch"));
    groupBoxSearch->setFixedHeight(50);
    groupBoxSearch->setStyleSheet(QStringLiteral("QGroupBox{background-color:#e5e5e5;border:0px;}"));
    auto* bottom = new QHBoxLayout(groupBoxSearch);
    bottom->setContentsMargins(10, 10, 10, 10);
    pushButtonPopupSearchShow = makeButton(groupBoxSearch, "pushButtonPopupSearchShow");
    pushButtonPopupSearchShow->setFixedSize(34, 30);
    pushButtonPopupSearchShow->setCheckable(true);
    pushButtonPopupSearchShow->setStyleSheet(
        QStringLiteral("QPushButton{border:0px;border-image:url(:/Resources/Historyrecord/search_nor.png);}"
                       "QPushButton:hover{border-image:url(:/Resources/Historyrecord/search_hover.png);}"
                       "QPushButton:checked{border-image:url(:/Resources/Historyrecord/search_press.png);}"));
    bottom->addWidget(pushButtonPopupSearchShow);
    frameWideSearch = new QFrame(groupBoxSearch);
    frameWideSearch->setObjectName(QStringLiteral("frameWideSearch"));
    frameWideSearch->setFixedWidth(230);
    auto* wideRow = new QHBoxLayout(frameWideSearch);
    wideRow->setContentsMargins(0, 0, 0, 0);
    lineEditWideSearchKey = new QLineEdit(frameWideSearch);
    lineEditWideSearchKey->setObjectName(QStringLiteral("lineEditWideSearchKey"));
    lineEditWideSearchKey->setFixedSize(180, 30);
    lineEditWideSearchKey->setPlaceholderText(QStringLiteral("搜索沟通记录"));
    pushButtonWideSearch = makeButton(frameWideSearch, "pushButtonWideSearch", QStringLiteral("确定"));
    pushButtonWideSearch->setFixedSize(40, 30);
    pushButtonWideSearch->setStyleSheet(QLatin1String(kBlueButtonStyle));
    wideRow->addWidget(lineEditWideSearchKey);
    wideRow->addWidget(pushButtonWideSearch);
    bottom->addWidget(frameWideSearch);
    bottom->addStretch();
    framePageOperator = new QFrame(groupBoxSearch);
    framePageOperator->setObjectName(QStringLiteral("framePageOperator"));
    // Four buttons of 30 and three gaps of 4 make 132.
    framePageOperator->setFixedWidth(132);
    auto* pageRow = new QHBoxLayout(framePageOperator);
    pageRow->setContentsMargins(0, 0, 0, 0);
    pageRow->setSpacing(4);
    pushButtonFirstPage = makeButton(framePageOperator, "pushButtonFirstPage");
    pushButtonPageup = makeButton(framePageOperator, "pushButtonPageup");
    pushButtonPagedown = makeButton(framePageOperator, "pushButtonPagedown");
    pushButtonLastPage = makeButton(framePageOperator, "pushButtonLastPage");
    const QString tips[] = { QStringLiteral("首页"), QStringLiteral("上一页"), QStringLiteral("下一页"),
        QStringLiteral("尾页") };
    int index = 0;
    for (QPushButton* b : { pushButtonFirstPage, pushButtonPageup, pushButtonPagedown, pushButtonLastPage }) {
        b->setFixedSize(30, 30);
        b->setToolTip(tips[index]);
        // tips counts from 0 and pageButtonStyle() from 1, so index goes up between the two uses:
        // the first button takes tips[0] and style 1.
        b->setStyleSheet(pageButtonStyle(++index));
        pageRow->addWidget(b);
    }
    bottom->addWidget(framePageOperator);
    column->addWidget(groupBoxSearch);
}

// Gives null for a number that is no page, such as the -1 of an empty stack.
CTKSGraphicsView* CHistoryRecord::view(int page) const
{
    switch (page) {
    case kPageAll:
        return graphicsViewChatAll;
    case kPageFile:
        return graphicsViewChatFile;
    case kPagePic:
        return graphicsViewChatPic;
    case kPageSearch:
        return graphicsViewChatSearch;
    default:
        return nullptr;
    }
}

// Shows one day in the three filtered views. The range, the shown date and the request number are
// set at once, so they describe the latest pick even while an older reply is still on its way.
void CHistoryRecord::searchDate(QDate date, int delayMs)
{
    for (int page : { kPageAll, kPageFile, kPagePic })
        view(page)->clearMessages();
    labelCalendarVal->setText(date.toString(QStringLiteral("yyyy-MM-dd")));
    // The range spans 86400 seconds from the start of the day: a start of 1000000 gives an end of
    // 1086400.
    m_fromTime = uint(CommunityCalendar::dayStart(date));
    m_toTime = m_fromTime + 86400;
    m_shownDate = date;
    // If request 1 is still out when request 2 starts, the reply to 1 finds the counter at 2 and
    // is dropped. Otherwise it would report the new day as shown before that day's own messages
    // had arrived.
    const quint64 request = ++m_dateRequest;

    // The task only fetches; the records are merged here, on the GUI
    // thread, into a session this window still holds.
    QPointer<CHistoryRecord> self(this);
    const QString roomId = m_sessionId;
    auto start = [self, request, roomId, date] {
        // This check serves the delayed start: another date may have been picked during the wait,
        // and then nothing needs fetching.
        if (!self || self->m_dateRequest != request)
            return;
        auto* watcher = new QFutureWatcher<DayFetch>(self);
        // Connected before setFuture(), so that a fetch that ends at once is not missed. With self
        // as the context the slot runs on the window's thread, and not at all once the window is
        // destroyed.
        connect(watcher, &QFutureWatcher<DayFetch>::finished, self, [self, watcher, request] {
            // Deletion waits for the event loop, so result() can still be read below, and the
            // early return frees the watcher too.
            watcher->deleteLater();
            if (!self || self->m_dateRequest != request)
                return;
            const DayFetch fetched = watcher->result();
            // A failed fetch merges nothing, but the views are still filled with what the session
            // already holds for that day.
            if (fetched.ok)
                ChatSession::mergeHistoryMessages(self->m_session, fetched.body, false, false);
            self->on_searchDateMsgsComplete();
        });
        // The worker gets copies of the room id and the date and uses no member, because it may
        // still be running after the window is closed.
        watcher->setFuture(QtConcurrent::run([roomId, date] {
            ApiResponse<MsgRecordsBody> reply;
            ApiService::instance()->getRoomMsgRecordsOfDay(roomId, date, &reply);
            return DayFetch { reply.isSuccess(), reply.body };
        }));
    };
    if (delayMs > 0)
        QTimer::singleShot(delayMs, this, start);
    else
        start();
}

// Second half of searchDate(): takes the range set there and fills each view with its own message
// type.
void CHistoryRecord::on_searchDateMsgsComplete()
{
    for (int page : { kPageAll, kPageFile, kPagePic }) {
        int added = 0;
        view(page)->loadMessagesBetween(m_fromTime, m_toTime, kFilters[page], &added);
    }
    emit sgDateShown(m_shownDate);
}

// Puts a new message into the open window. The event carries only ids: the session id is compared
// first, then the message is looked up by the info string. An event for another session or an
// unknown message is ignored.
void CHistoryRecord::onMessageAdded(HVEventMessage event)
{
    if (event.getID() != m_sessionId)
        return;
    IContextService* context = HVPlatform::instance()->getContextService();
    HVMessage* message = context ? context->GetHVMessage(m_sessionId, event.getInfoString()) : nullptr;
    if (!message)
        return;
    graphicsViewChatAll->addMessage(message);
    // These are the types in kFilters, so a new message lands in the view whose filter names its
    // type. A change there must be made here too.
    if (message->getType() == 5) {
        graphicsViewChatPic->addMessage(message);
        ChatMessage::downloadAttachment(message);
    } else if (message->getType() == 6) {
        graphicsViewChatFile->addMessage(message);
    }
}

// Both search fields end up here. An empty key shows a hint and leaves the current page as it is,
// while a key of blanks is not empty and is searched. Earlier results are cleared before the new
// ones come in.
void CHistoryRecord::search(const QString& key)
{
    if (key.isEmpty()) {
        CHVMessageBox::information(this, QStringLiteral("搜索"), QStringLiteral("请输入搜索关键字"));
        return;
    }
    stackedWidgetChatView->setCurrentIndex(kPageSearch);
    graphicsViewChatSearch->clearMessages();
    int found = 0;
    graphicsViewChatSearch->searchMessages(key, &found);
    graphicsViewChatSearch->show();
    labelSearchNum->setText(QStringLiteral("已搜索到%1条消息记录").arg(found));
    labelSearchNum->repaint();
}

void CHistoryRecord::on_pushButtonPopUpSearch_clicked()
{
    search(lineEditPopUpSearchKey->text());
}

void CHistoryRecord::on_pushButtonWideSearch_clicked()
{
    search(lineEditWideSearchKey->text());
}

void CHistoryRecord::on_pushButtonReturn_clicked()
{
    // Searching does not touch the filter buttons, so the checked one still names the page to go
    // back to. checkedId() is -1 when none is checked.
    const int checked = m_filterGroup->checkedId();
    stackedWidgetChatView->setCurrentIndex(checked < 0 ? kPageAll : checked);
    graphicsViewChatSearch->clearMessages();
}

void CHistoryRecord::on_menuchange(int eViewIndex)
{
    stackedWidgetChatView->setCurrentIndex(eViewIndex);
}

// bCheck is the button's new state. Hiding the row keeps the typed key; resetSearch() clears it.
void CHistoryRecord::on_pushButtonPopupSearchShow_clicked(bool bCheck)
{
    groupBoxPopupSearch->setVisible(bCheck);
    if (bCheck)
        lineEditPopUpSearchKey->setFocus();
}

// Puts the controls back while the filtered views keep their messages. setChecked(false) emits no
// clicked signal, so the row has to be hidden by hand; click() does emit one, which leads the
// stack away from the search page.
void CHistoryRecord::resetSearch()
{
    pushButtonPopupSearchShow->setChecked(false);
    groupBoxPopupSearch->hide();
    lineEditPopUpSearchKey->clear();
    pushButtonAll->click();
    labelCalendarVal->clear();
}

void CHistoryRecord::on_pushButtonCalendar_clicked()
{
    // The corner is in the coordinates of the stack's parent and is then mapped to the screen,
    // because the calendar is a window of its own. For a stack at x 0 and 738 wide, x becomes 488.
    const QPoint corner(stackedWidgetChatView->x() + stackedWidgetChatView->width() - 250, stackedWidgetChatView->y());
    m_calendar->move(stackedWidgetChatView->parentWidget()->mapToGlobal(corner));
    m_calendar->show();
}

void CHistoryRecord::on_calendar_clicked(QDate date)
{
    // The delay of 0 below starts the fetch directly, without the timer.
    m_calendar->hide();
    searchDate(date, 0);
}

// Empties the visible view and loads one page into it. start is the view's method that gives the
// first position; null stands for position 0. The search page is left out because kFilters has no
// entry for it.
void CHistoryRecord::reloadPage(int (CTKSGraphicsView::*start)())
{
    const int page = stackedWidgetChatView->currentIndex();
    CTKSGraphicsView* shown = page == kPageSearch ? nullptr : view(page);
    if (!shown)
        return;
    shown->clearMessages();
    shown->loadPage(start ? (shown->*start)() : 0, kFilters[page]);
}

// The views count pages the other way round from the buttons: the first page asks for the last
// start, page up for the next and page down for the previous. The last page is position 0, which
// the constructor also loads.
void CHistoryRecord::on_pushButtonFirstPage_clicked()
{
    reloadPage(&CTKSGraphicsView::lastPageStart);
}

void CHistoryRecord::on_pushButtonPageup_clicked()
{
    reloadPage(&CTKSGraphicsView::nextPageStart);
}

void CHistoryRecord::on_pushButtonPagedown_clicked()
{
    reloadPage(&CTKSGraphicsView::previousPageStart);
}

void CHistoryRecord::on_pushButtonLastPage_clicked()
{
    reloadPage(nullptr);
}
