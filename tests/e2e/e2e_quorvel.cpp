// The quorvel program itself, with a driver for the end-to-end tests: the
// program starts as the real one does (its start-up, login window, main
// window, event loop and shutdown); the driver reads commands on stdin,
// works the windows as a user would (keys and clicks) and reports what they
// show on stdout, one line each.
//
// Lines out: "login-window", "main-window", "online", "box <text>" (every
// message box; closed unless it is the exit question the test asked for),
// "row <session id> <badge> <title>" ... "rows-end" (a pinned row's badge is
// its session's unread while its dot shows; after "rows counted":
// the count each row's badge is drawn from, without making the widgets of
// rows out of sight, cheap enough to be asked often), "open <session id>",
// "preview <session id> <last message as the row shows it>",
// "time <session id> <time as the row shows it>", "news <mark>" (the news
// entry's), "total <badge>" (the 消息 tab's),
// "shown <sender id> <text>" ... "shown-end", "login-tip <text>" (the login
// window's message, when it changes), "state <text>" (the main window's
// online state, when it changes), "login-account <text>" (the login
// window's account field, when asked), "box-place <dx> <dy>" (after a box's
// line while the main window shows: the box's middle less the window's),
// "error <text>".
// "row-count <n>" (rows shown whose session id starts with the prefix
// asked for), "stall <ms>" (the longest the event loop was busy since the
// main window showed; with QUORVEL_STALL_TRACE naming a file, what it
// handled meanwhile is added to that file, see StallTrace.h), "history-requests <n>" (the history pages asked so
// far of the rooms whose ids start with the prefix asked for), "catching-up <session id> <1|0>"
// (whether a catch-up of the room is under way or waits), "scrolled <frames> <longest gap ms> <ms> <steps>" (the
// conversation list scrolled through and back, see Scroller), "chat-top <1|0>"
// (whether the open conversation shows its first line held, after half a
// screen up, and no page of a gap's lines asked).
// "status <sent|sending|failed|none> <text>" (the send state of the open
// conversation's line of that text, when asked), "input <session id> <text>"
// (what the open conversation's input holds, when asked), "member-chat <member id>" once that member's chat button of the open
// room's member panel was clicked; "transfer <member id>" once the
// hand-over dialog was confirmed with that colleague chosen; "renamed <nick>"
// once the user's new nickname is the service's and the program's.
// Lines in: "login <account> <password>", "login-account", "auto-login" (ticks the login
// window's auto-login box, for the next login), "rows [counted]", "row-count [prefix]",
// "stall", "history-requests [prefix]", "catching-up <session id>", "scroll", "chat-up", "chat-top", "preview <session id>", "time <session id>", "news",
// "news-open" (clicks the news entry, then as "news"), "total",
// "click <session id>", "status <text>",
// "service" (the customer-service row), "send <text>", "type <text>" (into
// the open conversation's input, not sent), "input", "shown",
// "member-chat <member id>" (waits for the member's row), "transfer <member
// id>" (转单 in the open conversation, to that colleague), "rename <nick>"
// (the mine page's rename: the service, then the page's command),
// "drop-connection" (closes the chat connection's socket under its stream,
// as a network that goes away does; the program connects again by itself),
// "exit".
#include "ApiResponse.h"
#include "ApiService.h"
#include "AppStartup.h"
#include "CChatListBase.h"
#include "CChatViewBase.h"
#include "CHVChatViewItemText.h"
#include "CHVList.h"
#include "CHVListItem.h"
#include "CHVRichEdit.h"
#include "CMsgChatList.h"
#include "CMsgChatPage.h"
#include "CStickMsgItem.h"
#include "CTKSGraphicsView.h"
#include "CTKSMainWindow.h"
#include "ChatListItemWidget.h"
#include "ChatRoomItemWidget.h"
#include "ChatRoomWidget.h"
#include "ChatSession.h"
#include "CComboBoxLogin.h"
#include "CPushButtonOnlineState.h"
#include "HVMessage.h"
#include "HVMineBrowser.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "IContextService.h"
#include "HVClient.h"
#include "HVContextServiceImpl.h"
#include "HVImAccount.h"
#include "HVImAccountServiceImpl.h"
#include "IImAccountService.h"
#include "IListItemWidgetData.h"
#include "RoomHistoryService.h"
#include "ProgramHooks.h"
#include "ProgramStrings.h"
#include "ProgramWindows.h"
#include "StallTrace.h"
#include "QIconMenuButton.h"
#include "UserItemWidget.h"
#include "frmlogin.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QApplication>
#include <QCheckBox>
#include <QGraphicsItem>
#include <QInputMethodEvent>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSocketNotifier>
#include <QStackedWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <iostream>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Reaches the account's client through a member pointer: the account is no
// AccountAccess, so a cast to one would be undefined.
class AccountAccess : public HVImAccount
{
public:
    static HVClient* client(HVImAccount* account) { return (account->*&AccountAccess::getClient)(); }
};

void say(const QString& line)
{
    std::cout << line.toStdString() << std::endl;
}

CTKSMainWindow* mainWindow()
{
    return qobject_cast<CTKSMainWindow*>(g_pMainWindow);
}

CMsgChatPage* chatPage()
{
    CTKSMainWindow* window = mainWindow();
    return window ? window->pageMsgPage() : nullptr;
}

QString oneLine(QString text)
{
    return text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
}

// Scrolls the conversation list from top to bottom and back, one row's
// height a tick at about 60 Hz as a wheel or a dragged bar would, and times
// the gaps between the paints of the list's viewport: the longest one is
// what a user sees as a stall.
class Scroller final : public QObject
{
public:
    explicit Scroller(CHVList* list)
        : m_list(list)
    {
        list->viewport()->installEventFilter(this);
        // The bar counts rows or pixels, as the list scrolls.
        m_step = std::max(1, list->verticalScrollBar()->singleStep());
        if (list->verticalScrollMode() == QAbstractItemView::ScrollPerPixel && list->count() > 0)
            m_step = std::max(m_step, list->visualItemRect(list->item(0)).height());
        list->verticalScrollBar()->setValue(0);
        connect(&m_tick, &QTimer::timeout, this, &Scroller::tick);
        m_tick.start(16);
        m_clock.start();
        m_lastPaint = 0;
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched == m_list->viewport()) {
            const qint64 now = m_clock.nsecsElapsed();
            m_longest = std::max(m_longest, now - m_lastPaint);
            m_lastPaint = now;
            ++m_frames;
        }
        return false;
    }

private:
    void tick()
    {
        QScrollBar* bar = m_list->verticalScrollBar();
        if (m_down && bar->value() >= bar->maximum())
            m_down = false;
        else if (!m_down && bar->value() <= 0) {
            finish();
            return;
        }
        bar->setValue(bar->value() + (m_down ? m_step : -m_step));
        ++m_ticks;
    }

    void finish()
    {
        m_tick.stop();
        m_list->viewport()->removeEventFilter(this);
        say(QStringLiteral("scrolled %1 %2 %3 %4")
                .arg(m_frames)
                .arg(m_longest / 1e6, 0, 'f', 1)
                .arg(m_clock.nsecsElapsed() / 1e6, 0, 'f', 0)
                .arg(m_ticks));
        deleteLater();
    }

    QPointer<CHVList> m_list;
    QTimer m_tick;
    QElapsedTimer m_clock;
    qint64 m_lastPaint = 0;
    qint64 m_longest = 0;
    int m_frames = 0;
    int m_ticks = 0;
    int m_step = 1;
    bool m_down = true;
};

class Driver final : public QObject
{
public:
    Driver()
        : m_input(STDIN_FILENO, QSocketNotifier::Read)
    {
        connect(&m_input, &QSocketNotifier::activated, this, &Driver::readInput);
        connect(&m_watch, &QTimer::timeout, this, &Driver::watch);
        m_watch.start(100);
    }

private:
    void readInput()
    {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            // The test has gone: nothing will drive this program any more.
            m_input.setEnabled(false);
            return;
        }
        m_buffer.append(chunk, static_cast<int>(n));
        int end;
        while ((end = m_buffer.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(m_buffer.left(end)).trimmed();
            m_buffer.remove(0, end + 1);
            // Commands run from the event loop: a click may open a modal loop.
            QTimer::singleShot(0, this, [this, line] { run(line); });
        }
    }

    void run(const QString& line)
    {
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        if (command == QLatin1String("login"))
            login(rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1));
        else if (command == QLatin1String("login-account"))
            loginAccount();
        else if (command == QLatin1String("auto-login"))
            tickAutoLogin();
        else if (command == QLatin1String("rows"))
            rows(rest == QLatin1String("counted"));
        else if (command == QLatin1String("row-count"))
            rowCount(rest);
        else if (command == QLatin1String("scroll"))
            scroll();
        else if (command == QLatin1String("stall")) {
            if (m_stallTrace)
                m_stallTrace->write();
            say(QStringLiteral("stall %1").arg(m_longestStall / 1e6, 0, 'f', 1));
        }
        else if (command == QLatin1String("history-requests"))
            say(QStringLiteral("history-requests %1").arg(RoomHistoryService::instance()->requests(rest)));
        else if (command == QLatin1String("catching-up")) {
            auto* context = dynamic_cast<HVContextServiceImpl*>(HVPlatform::instance()->getContextService());
            say(QStringLiteral("catching-up %1 %2").arg(rest).arg(context && context->CatchingUp(rest) ? 1 : 0));
        }
        else if (command == QLatin1String("preview"))
            preview(rest);
        else if (command == QLatin1String("time"))
            rowTime(rest);
        else if (command == QLatin1String("news"))
            news(false);
        else if (command == QLatin1String("news-open"))
            news(true);
        else if (command == QLatin1String("total"))
            total();
        else if (command == QLatin1String("click"))
            click(rest);
        else if (command == QLatin1String("service"))
            clickService();
        else if (command == QLatin1String("send"))
            send(rest);
        else if (command == QLatin1String("type"))
            type(rest);
        else if (command == QLatin1String("input"))
            input();
        else if (command == QLatin1String("shown"))
            shown();
        else if (command == QLatin1String("chat-up"))
            chatUp();
        else if (command == QLatin1String("chat-top"))
            chatTop();
        else if (command == QLatin1String("status"))
            sendStatus(rest);
        else if (command == QLatin1String("member-chat"))
            memberChat(rest, 0);
        else if (command == QLatin1String("transfer"))
            transfer(rest);
        else if (command == QLatin1String("rename"))
            rename(rest);
        else if (command == QLatin1String("drop-connection"))
            dropConnection();
        else if (command == QLatin1String("exit"))
            exitProgram();
        else
            say(QStringLiteral("error unknown command ") + command);
    }

    frmlogin* loginWindow() const
    {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* login = qobject_cast<frmlogin*>(widget); login && login->isVisible())
                return login;
        }
        return nullptr;
    }

    void tickAutoLogin()
    {
        frmlogin* window = loginWindow();
        if (!window)
            say(QStringLiteral("error no login window"));
        else if (!window->checkBoxAutoLogin->isChecked())
            QTest::mouseClick(window->checkBoxAutoLogin, Qt::LeftButton);
    }

    void loginAccount()
    {
        if (frmlogin* window = loginWindow())
            say(QStringLiteral("login-account ") + window->comboBoxAccount->currentText());
        else
            say(QStringLiteral("error no login window"));
    }

    void login(const QString& account, const QString& password)
    {
        frmlogin* window = loginWindow();
        if (!window) {
            say(QStringLiteral("error no login window"));
            return;
        }
        if (!window->pushButtonLogin->isEnabled()) {
            say(QStringLiteral("error login window takes no input"));
            return;
        }
        window->comboBoxAccount->setFocus();
        window->comboBoxAccount->lineEdit()->clear();
        QTest::keyClicks(window->comboBoxAccount->lineEdit(), account);
        window->lineEditPass->clear();
        QTest::keyClicks(window->lineEditPass, password);
        QTest::mouseClick(window->pushButtonLogin, Qt::LeftButton);
    }

    CHVListItem* rowOf(const QString& sessionId) const
    {
        CMsgChatPage* page = chatPage();
        if (!page)
            return nullptr;
        CHVList* list = page->chatList()->list();
        for (int i = 0; i < list->count(); ++i) {
            auto* row = dynamic_cast<CHVListItem*>(list->item(i));
            if (row && !row->isHidden() && row->getSessionID() == sessionId)
                return row;
        }
        return nullptr;
    }

    void rows(bool counted)
    {
        if (CMsgChatPage* page = chatPage()) {
            CHVList* list = page->chatList()->list();
            for (int i = 0; i < list->count(); ++i) {
                auto* row = dynamic_cast<CHVListItem*>(list->item(i));
                if (!row || row->isHidden() || row->getSessionID().isEmpty())
                    continue;
                // The badge as drawn: hidden means none.
                int badge = 0;
                if (counted) {
                    if (IListItemWidgetData* data = list->getItemData())
                        badge = std::max(0, data->getUnreadCount(row));
                } else if (auto* item = dynamic_cast<ChatListItemWidget*>(row->getWidget())) {
                    // Rows out of sight get their widget for the asking.
                    badge = item->badge()->isVisible() ? item->badge()->text().toInt() : 0;
                }
                HVSession* session = ChatSession::findSession(row->getSessionID());
                // A pinned row shows a dot for what its session holds unread:
                // at least one while the dot shows.
                if (auto* pinned = qobject_cast<CStickMsgItem*>(list->itemWidget(row)); pinned && !counted)
                    badge = pinned->unreadDot()->isVisibleTo(pinned)
                        ? std::max(1, session ? static_cast<int>(session->getInc()) : 0)
                        : 0;
                const QString title = session ? ChatSession(session).getDisplayName() : QString();
                say(QStringLiteral("row %1 %2 %3").arg(row->getSessionID()).arg(badge).arg(oneLine(title)));
            }
        }
        say(QStringLiteral("rows-end"));
    }

    // A timer due every few milliseconds: the gaps between its ticks show
    // how long the event loop was kept from it.
    void startStallMeter()
    {
        m_stallClock.start();
        m_lastTick = 0;
        m_stallTrace = StallTrace::fromEnvironment(m_stallClock);
        m_stallMeter.setTimerType(Qt::PreciseTimer);
        connect(&m_stallMeter, &QTimer::timeout, this, [this] {
            const qint64 now = m_stallClock.nsecsElapsed();
            if (now - m_lastTick > m_longestStall && m_stallTrace)
                m_stallTrace->longest(m_lastTick, now);
            m_longestStall = std::max(m_longestStall, now - m_lastTick);
            m_lastTick = now;
            if (m_stallTrace)
                m_stallTrace->tick();
        });
        m_stallMeter.start(5);
    }

    // Cheap enough to be asked often while the list fills.
    void rowCount(const QString& prefix)
    {
        int count = 0;
        if (CMsgChatPage* page = chatPage()) {
            CHVList* list = page->chatList()->list();
            for (int i = 0; i < list->count(); ++i) {
                auto* row = dynamic_cast<CHVListItem*>(list->item(i));
                if (row && !row->isHidden() && !row->getSessionID().isEmpty()
                    && row->getSessionID().startsWith(prefix))
                    ++count;
            }
        }
        say(QStringLiteral("row-count %1").arg(count));
    }

    void scroll()
    {
        CMsgChatPage* page = chatPage();
        if (!page) {
            say(QStringLiteral("error no message page"));
            return;
        }
        new Scroller(page->chatList()->list());
    }

    // The row's last message as drawn (cut to the row's width).
    void preview(const QString& sessionId)
    {
        CHVListItem* row = rowOf(sessionId);
        auto* item = row ? dynamic_cast<ChatListItemWidget*>(row->getWidget()) : nullptr;
        if (!item) {
            say(QStringLiteral("error no row ") + sessionId);
            return;
        }
        say(QStringLiteral("preview %1 %2").arg(sessionId, oneLine(item->lastMessageLabel()->text())));
    }

    // The row's time as drawn.
    void rowTime(const QString& sessionId)
    {
        CHVListItem* row = rowOf(sessionId);
        auto* item = row ? dynamic_cast<ChatListItemWidget*>(chatPage()->chatList()->list()->getItemWidget(row)) : nullptr;
        if (!item) {
            say(QStringLiteral("error no row ") + sessionId);
            return;
        }
        say(QStringLiteral("time %1 %2").arg(sessionId, item->timeLabel()->text()));
    }

    // The news entry's mark, after a click on it when asked.
    void news(bool open)
    {
        CMsgChatPage* page = chatPage();
        QIconMenuButton* button = page ? page->newsButton() : nullptr;
        if (!button) {
            say(QStringLiteral("error no news entry"));
            return;
        }
        if (open)
            QTest::mouseClick(button, Qt::LeftButton);
        say(QStringLiteral("news %1").arg(button->badgeLabel()->isVisible() ? button->GetMsgNum() : 0));
    }

    // The 消息 tab's badge.
    void total()
    {
        CTKSMainWindow* window = mainWindow();
        auto* tab
            = window ? qobject_cast<QIconMenuButton*>(window->buttonsByLink().value(QStringLiteral("tkMsg"))) : nullptr;
        if (!tab) {
            say(QStringLiteral("error no message tab"));
            return;
        }
        say(QStringLiteral("total %1").arg(tab->badgeLabel()->isVisible() ? tab->GetMsgNum() : 0));
    }

    void clickRow(CHVListItem* row)
    {
        CHVList* list = chatPage()->chatList()->list();
        list->scrollToItem(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(row).center());
    }

    void click(const QString& sessionId)
    {
        CHVListItem* row = rowOf(sessionId);
        if (!row) {
            say(QStringLiteral("error no row ") + sessionId);
            return;
        }
        clickRow(row);
    }

    void clickService()
    {
        CMsgChatPage* page = chatPage();
        CHVListItem* row = page ? page->chatList()->serviceRow() : nullptr;
        if (!row) {
            say(QStringLiteral("error no service row"));
            return;
        }
        clickRow(row);
    }

    // The conversation on show, with its parts.
    QWidget* openView() const
    {
        CMsgChatPage* page = chatPage();
        QWidget* view = page ? page->stack()->currentWidget() : nullptr;
        return view && view->findChild<CTKSGraphicsView*>() ? view : nullptr;
    }

    // Types into the open conversation's input; false when none is open.
    bool type(const QString& text)
    {
        QWidget* view = openView();
        auto* edit = view ? view->findChild<CHVRichEdit*>() : nullptr;
        if (!edit) {
            say(QStringLiteral("error no open conversation"));
            return false;
        }
        edit->setFocus();
        // Chinese text arrives from the input method, committed whole.
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QApplication::sendEvent(edit, &typed);
        return true;
    }

    void send(const QString& text)
    {
        QWidget* view = openView();
        auto* button = view ? view->findChild<QPushButton*>(QStringLiteral("pushButtonSendMsg")) : nullptr;
        if (button && type(text))
            QTest::mouseClick(button, Qt::LeftButton);
        else if (!button)
            say(QStringLiteral("error no open conversation"));
    }

    void input()
    {
        QWidget* view = openView();
        auto* edit = view ? view->findChild<CHVRichEdit*>() : nullptr;
        auto* messages = view ? view->findChild<CTKSGraphicsView*>() : nullptr;
        if (!edit || !messages)
            say(QStringLiteral("error no open conversation"));
        else
            say(QStringLiteral("input %1 %2").arg(messages->getSessionId(), oneLine(edit->toPlainText())));
    }

    void dropConnection()
    {
        auto* im = dynamic_cast<HVImAccountServiceImpl*>(HVPlatform::instance()->getImAccountService());
        HVClient* client = im && im->account() ? AccountAccess::client(im->account()) : nullptr;
        const int socket = client ? client->socketDescriptor() : -1;
        if (socket < 0 || ::shutdown(socket, SHUT_RDWR) != 0)
            say(QStringLiteral("error no chat connection to drop"));
    }

    void shown()
    {
        if (QWidget* view = openView()) {
            auto* messages = view->findChild<CTKSGraphicsView*>();
            // Every message of the conversation, also those scrolled away.
            for (int i = 0; i < messages->getCount(); ++i) {
                auto* text = dynamic_cast<CHVChatViewItemText*>(messages->getItem(i));
                if (!text)
                    continue;
                say(QStringLiteral("shown %1 %2").arg(messages->getSessionId(), oneLine(text->text())));
            }
        }
        say(QStringLiteral("shown-end"));
    }

    // The conversation of view scrolled half a screen up; null, said, when
    // none is open.
    CTKSGraphicsView* scrolledHalfUp(QWidget* view)
    {
        auto* messages = view ? view->findChild<CTKSGraphicsView*>() : nullptr;
        if (!messages) {
            say(QStringLiteral("error no open conversation"));
            return nullptr;
        }
        QScrollBar* bar = messages->verticalScrollBar();
        bar->setValue(bar->value() - bar->pageStep() / 2);
        return messages;
    }

    // Scrolls the conversation half a screen up; says how many of its
    // history's gaps are still marked.
    void chatUp()
    {
        if (CTKSGraphicsView* messages = scrolledHalfUp(openView()))
            say(QStringLiteral("chat-up %1").arg(messages->gapMarkCount()));
    }

    // Scrolls the conversation half a screen up; says 1 once it shows its
    // first line held (no older lines left to come) and no page of a gap's
    // lines is asked or about to be (a mark in sight), else 0.
    void chatTop()
    {
        QWidget* view = openView();
        CTKSGraphicsView* messages = scrolledHalfUp(view);
        if (!messages)
            return;
        QScrollBar* bar = messages->verticalScrollBar();
        auto* chat = qobject_cast<CChatViewBase*>(view);
        if (!chat)
            chat = view->findChild<CChatViewBase*>();
        const bool pageAsked = (chat && chat->isFillingGap()) || !messages->gapMarksOnScreen().isEmpty();
        say(QStringLiteral("chat-top %1").arg(!pageAsked && !messages->hasEarlierLines() && bar->value() == 0 ? 1 : 0));
    }

    void sendStatus(const QString& line)
    {
        QString state = QStringLiteral("none");
        QWidget* view = openView();
        auto* messages = view ? view->findChild<CTKSGraphicsView*>() : nullptr;
        IContextService* context = HVPlatform::instance()->getContextService();
        for (int i = 0; messages && context && i < messages->getCount(); ++i) {
            auto* text = dynamic_cast<CHVChatViewItemText*>(messages->getItem(i));
            HVMessage* message
                = text && oneLine(text->text()) == line ? context->GetHVMessage(messages->getSessionId(), text->getMsgID()) : nullptr;
            if (!message)
                continue;
            switch (message->getSendStatus()) {
            case HVMessage::Sent:
                state = QStringLiteral("sent");
                break;
            case HVMessage::SendFailed:
                state = QStringLiteral("failed");
                break;
            default:
                state = QStringLiteral("sending");
            }
        }
        say(QStringLiteral("status %1 %2").arg(state, line));
    }

    // The member panel fills once the room's members are fetched: the row is
    // looked for again for a while.
    void memberChat(const QString& memberId, int attempt)
    {
        QWidget* view = openView();
        auto* panel = view ? view->findChild<ChatRoomWidget*>() : nullptr;
        // The panel opens with the title bar's member button.
        auto* button = view ? view->findChild<QPushButton*>(QStringLiteral("titleMenuChatMember")) : nullptr;
        if (panel && !panel->isVisible() && button && button->isVisible() && attempt % 50 == 0)
            QTest::mouseClick(button, Qt::LeftButton);
        ChatRoomItemWidget* member = nullptr;
        if (panel) {
            for (ChatRoomItemWidget* row : panel->findChildren<ChatRoomItemWidget*>()) {
                if (row->buId() == memberId && row->isVisible())
                    member = row;
            }
        }
        if (!member) {
            if (attempt >= 600)
                say(QStringLiteral("error no member ") + memberId);
            else
                QTimer::singleShot(100, this, [this, memberId, attempt] { memberChat(memberId, attempt + 1); });
            return;
        }
        // The chat button shows while the pointer is over the row.
        QEvent enter(QEvent::Enter);
        QApplication::sendEvent(member, &enter);
        QTest::mouseClick(member->chatButton(), Qt::LeftButton);
        say(QStringLiteral("member-chat ") + memberId);
    }

    // The dialog runs modally inside the button's click: it is worked from
    // timers meanwhile.
    void transfer(const QString& memberId)
    {
        QWidget* view = openView();
        auto* button = view ? view->findChild<QAbstractButton*>(QStringLiteral("titleMenuTransferOrder")) : nullptr;
        if (!button || !button->isVisible()) {
            say(QStringLiteral("error no hand-over button"));
            return;
        }
        QTimer::singleShot(100, this, [this, memberId] { chooseColleague(memberId, 0); });
        button->click();
    }

    void chooseColleague(const QString& memberId, int attempt)
    {
        QWidget* dialog = QApplication::activeModalWidget();
        if (dialog && !dialog->findChild<QWidget*>(QStringLiteral("TransferOrderDlg")))
            dialog = nullptr;
        auto* tree = dialog ? dialog->findChild<QTreeWidget*>(QStringLiteral("colleagueTreeWidget")) : nullptr;
        QTreeWidgetItem* row = nullptr;
        for (int i = 0; tree && i < tree->topLevelItemCount(); ++i) {
            auto* item = qobject_cast<UserItemWidget*>(tree->itemWidget(tree->topLevelItem(i), 0));
            if (item && item->id() == memberId)
                row = tree->topLevelItem(i);
        }
        if (!row) {
            if (attempt >= 600)
                say(QStringLiteral("error no colleague ") + memberId);
            else
                QTimer::singleShot(100, this, [this, memberId, attempt] { chooseColleague(memberId, attempt + 1); });
            return;
        }
        tree->setCurrentItem(row);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("pushButtonSend")), Qt::LeftButton);
        say(QStringLiteral("transfer ") + memberId);
    }

    // What the mine page does: the service takes the name, then the page
    // tells the program with its command.
    void rename(const QString& nick)
    {
        CTKSMainWindow* window = mainWindow();
        auto* mine = window ? window->findChild<HVMineBrowser*>() : nullptr;
        if (!mine) {
            say(QStringLiteral("error no mine page"));
            return;
        }
        ApiResponse<void*> reply;
        ApiService::instance()->updateUserInfo(QString(), QString(), nick, QString(), QString(), &reply);
        if (!reply.isSuccess()) {
            say(QStringLiteral("error rename refused"));
            return;
        }
        const QVariantMap command { { QStringLiteral("type"), QStringLiteral("updateUserInfo") },
            { QStringLiteral("params"), QVariantMap { { QStringLiteral("nickName"), nick } } } };
        mine->OnBrowserEvent(
            Cef3PageCommand, QString::fromUtf8(QJsonDocument::fromVariant(command).toJson(QJsonDocument::Compact)));
        say(QStringLiteral("renamed ") + nick);
    }

    void exitProgram()
    {
        m_exitAsked = true;
        if (CTKSMainWindow* window = mainWindow())
            window->close();
        else
            say(QStringLiteral("error no main window"));
    }

    void watch()
    {
        // Shown, and taking input: the window keeps its fields disabled
        // until the saved logins are loaded (after the version check).
        if (!m_loginShown) {
            frmlogin* login = loginWindow();
            if (login && login->pushButtonLogin->isEnabled() && login->comboBoxAccount->isEnabled()) {
                m_loginShown = true;
                say(QStringLiteral("login-window"));
            }
        }
        // What the login window tells the user, each time it changes.
        if (frmlogin* login = loginWindow()) {
            const QString tip = oneLine(login->labelErrorTip->text());
            if (tip != m_loginTip) {
                m_loginTip = tip;
                say(QStringLiteral("login-tip ") + tip);
            }
        }
        CTKSMainWindow* window = mainWindow();
        if (!m_mainShown && window && window->isVisible()) {
            m_mainShown = true;
            say(QStringLiteral("main-window"));
            startStallMeter();
        }
        if (window) {
            const QString state = window->pushButtonOnlineState()->text();
            if (state != m_state) {
                m_state = state;
                say(QStringLiteral("state ") + state);
            }
        }
        if (!m_online && m_mainShown) {
            IImAccountService* im = HVPlatform::instance()->getImAccountService();
            if (im && im->IsActive()) {
                m_online = true;
                say(QStringLiteral("online"));
            }
        }
        if (CMsgChatPage* page = chatPage()) {
            const QWidget* view = openView();
            const auto* messages = view ? view->findChild<CTKSGraphicsView*>() : nullptr;
            const QString open = messages ? messages->getSessionId() : QString();
            if (open != m_open) {
                m_open = open;
                say(QStringLiteral("open ") + open);
            }
            Q_UNUSED(page)
        }
        handleBox();
    }

    void handleBox()
    {
        QWidget* modal = QApplication::activeModalWidget();
        auto* text = modal ? modal->findChild<QLabel*>(QStringLiteral("msgBox_text")) : nullptr;
        if (!text || modal == m_lastBox)
            return;
        m_lastBox = modal;
        say(QStringLiteral("box ") + oneLine(text->text()));
        // Where it came up, against the main window's middle.
        if (CTKSMainWindow* window = mainWindow(); window && window->isVisible()) {
            const QPoint off = modal->frameGeometry().center() - window->frameGeometry().center();
            say(QStringLiteral("box-place %1 %2").arg(off.x()).arg(off.y()));
        }
        // The exit question is answered as the test asked; every other box
        // is closed (the test fails on it).
        QAbstractButton* answer = nullptr;
        if (m_exitAsked) {
            answer = modal->findChild<QAbstractButton*>(QStringLiteral("msgBox_btnOfflineQuit"));
            if (!answer)
                answer = modal->findChild<QAbstractButton*>(QStringLiteral("msgBox_btnYes"));
        }
        if (!answer)
            answer = modal->findChild<QAbstractButton*>(QStringLiteral("msgBox_btnCancel"));
        if (!answer)
            answer = modal->findChild<QAbstractButton*>(QStringLiteral("msgBox_btnOk"));
        QPointer<QWidget> box(modal);
        QTimer::singleShot(0, this, [box, answer] {
            if (box && answer)
                answer->click();
        });
    }

    QSocketNotifier m_input;
    QTimer m_watch;
    QTimer m_stallMeter;
    QElapsedTimer m_stallClock;
    qint64 m_lastTick = 0; // nanoseconds on m_stallClock
    qint64 m_longestStall = 0;
    StallTrace* m_stallTrace = nullptr; // when the environment asks for one
    QByteArray m_buffer;
    QPointer<QWidget> m_lastBox;
    QString m_open;
    bool m_loginShown = false;
    bool m_mainShown = false;
    bool m_online = false;
    QString m_loginTip;
    QString m_state;
    bool m_exitAsked = false;
};

} // namespace

// Once the program's application object exists; it runs until the process
// ends.
static void startE2eDriver()
{
    QTimer::singleShot(0, [] { new Driver; });
}
Q_COREAPP_STARTUP_FUNCTION(startE2eDriver)

int main(int argc, char** argv)
{
    setScreensInstaller([] {
        installProgramScreens();
        return true;
    });
    const int code = appMain(argc, argv, programString(10000), programString(10001));
    std::fflush(nullptr);
    return code;
}
