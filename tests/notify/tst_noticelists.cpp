// The notification lists and their cards: day groups on the server's clock
// whatever the machine's zone, closing and replacing cards with the flags
// they leave on the stored notices, the business-group read state, the
// store-management answer, the cards' buttons and elision, and the storage
// keys of the cards' icons; the business-group notices acted on through the
// program's own group dialog and join prompt.
#include "ApiServiceBase.h"
#include "BusiGroupDlg.h"
#include "BusiGroupMsgItemWidget.h"
#include "BusiGroupMsgView.h"
#include "DFTMsgItemWidget.h"
#include "DFTMsgView.h"
#include "DealMsgItemWidget.h"
#include "DealMsgView.h"
#include "EventMessageReceiver.h"
#include "FakePlugins.h"
#include "FakeRestServer.h"
#include "HCTMsgItemWidget.h"
#include "HCTMsgView.h"
#include "HVConfiger.h"
#include "HVMessage.h"
#include "HVContextServiceImpl.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"
#include "JoinBusiGroupDlg.h"
#include "MessageBoxWatcher.h"
#include "NoticeKeys.h"
#include "PhoneDlg.h"
#include "PushMessageHandler.h"
#include "PushMessageReceiver.h"
#include "SafeHtmlView.h"
#include "SessionData.h"
#include "SystemMsgItemWidget.h"
#include "SystemMsgView.h"
#include "TestHome.h"

#include <QApplication>
#include <QDesktopServices>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <ctime>
#include <functional>
#include <memory>

namespace {

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// The plainest answer that counts as success: retCode 200 with an empty result. It is also the
// server's default reply, so a request no test prepared for succeeds as well.
FakeRestServer::Reply ok()
{
    return FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", QVariantMap {} } });
}

FakeRestServer::Reply ok(const QVariantMap& result)
{
    return FakeRestServer::json(QVariantMap { { "retCode", "200" }, { "result", result } });
}

// A refusal made by the service itself: the reply is well-formed JSON, but its retCode is not 200.
FakeRestServer::Reply failed()
{
    return FakeRestServer::json(QVariantMap { { "retCode", "500" }, { "errMsg", "refused" } });
}

// The server's clock runs at UTC+8. Starting from UTC keeps the machine's zone out of it: at 18:30
// UTC the text says 02:30 of the following day. Going back by days keeps the time of day.
QString serverTimeText(int daysAgo)
{
    return QDateTime::currentDateTimeUtc().addSecs(8 * 3600).addDays(-daysAgo).toString("yyyy-MM-dd hh:mm:ss");
}

// A time of the given day on the server's clock.
QString serverAt(int daysAgo, const char* time)
{
    // The eight hours are added before the date is taken; the other way round would give the wrong
    // day from 16:00 UTC on.
    const QDate day = QDateTime::currentDateTimeUtc().addSecs(8 * 3600).date().addDays(-daysAgo);
    return day.toString("yyyy-MM-dd") + ' ' + QString::fromLatin1(time);
}

// The day as the lists write it in a group title; today's group is titled "今天" instead.
QString serverDay(int daysAgo)
{
    return QDateTime::currentDateTimeUtc().addSecs(8 * 3600).addDays(-daysAgo).toString("yyyy-MM-dd");
}

// Builds a notice as the server sends it. The title is "标题" plus the seq, which the tests rely on
// when they expect texts such as "标题inv".
QVariantMap noticeMap(const QString& seq, int noticeType, const QString& code, const QVariant& time,
    const QVariantMap& params = {}, const QString& content = QStringLiteral("内容"))
{
    QVariantMap map { { "seq", seq }, { "noticeType", noticeType }, { "busiType", code }, { "title", "标题" + seq },
        { "content", content }, { "params", params } };
    // An invalid time leaves createTime out, which makes an undated notice.
    if (time.isValid())
        map.insert("createTime", time);
    return map;
}

// Stores the notice as the platform does and returns it as the lists read it.
PushMessage store(const QVariantMap& map, const QVariantMap& flags = {})
{
    // The server's map goes under "msg_map" and the flags beside it, both in the "business" group.
    // The flags are set before the message is added, so the notice is stored with them, as if left
    // by an earlier run.
    HVMessage message;
    const QString seq = map.value("seq").toString();
    message.setID(seq);
    message.setExtendParam("msg_map", map, "business");
    for (auto it = flags.cbegin(); it != flags.cend(); ++it)
        message.setExtendParam(it.key(), it.value(), "business");
    ctx()->OnAddNotifyMessage(message);
    PushMessage push;
    push.loadMap(map);
    // Looked up again after adding, so the notice refers to the stored message and not to the
    // local one. What a card then marks on it can be read back with flag().
    push.sourceMessage = ctx()->GetNotifyMessage(seq);
    return push;
}

// A notice arriving while the lists are open: stored, the platform's notice
// event reaches every open list through the push receiver.
void arrive(const QVariantMap& map)
{
    store(map);
}

// An organisation's invitation "inv" to group 31 arrives for a member of
// that grade.
void arriveInvitation(const char* grade)
{
    // The grade has to be in the session before the notice arrives and a card acts on it. The
    // tests use two: with "30" the card's agree button joins without a group lookup, with "20" the
    // group dialog is used.
    VipInfoExt vip;
    vip.grade = QString::fromLatin1(grade);
    SessionData::setVipInfo(vip);
    arrive(noticeMap("inv", 200, "8002", serverTimeText(0),
        { { "grpId", 31 }, { "organName", "申城汽配" }, { "inviteOrganId", 3 }, { "inviteUserId", 4 },
            { "inviteEmpId", 5 } }));
}

// The join the group service was asked for the invitation: its group,
// inviting organisation, user and employee, and type (empty when none came).
QList<int> joinAsked(FakeRestServer& server)
{
    // The request is sent from a worker, so it may not have arrived yet when the test asks for it;
    // this waits up to 20 seconds.
    if (!server.waitForRequests("/ctx/tks2/gis016", 1, 20000))
        return {};
    // For the invitation above the first four numbers are 31, 3, 4 and 5. The inviting
    // organisation and user travel under other names than in the notice: createOrganId and
    // createUserId.
    const QVariantMap sent = server.lastRequest("/ctx/tks2/gis016").map().value("param").toMap();
    return { sent.value("grpId").toInt(), sent.value("createOrganId").toInt(), sent.value("createUserId").toInt(),
        sent.value("inviteEmpId").toInt(), sent.value("type").toInt() };
}

// Reads a flag of the stored notice. The result is invalid when the notice is unknown or the flag
// was not written, so tests use isValid() to tell "not written" from a written false or 0.
QVariant flag(const QString& seq, const char* name)
{
    HVMessage* message = ctx()->GetNotifyMessage(seq);
    return message ? message->getExtendParam(QString::fromLatin1(name), "business") : QVariant();
}

// Group titles and, per group, the titles of its cards, top to bottom.
QStringList treeText(QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* group = tree->topLevelItem(i);
        QStringList cards;
        for (int j = 0; j < group->childCount(); ++j) {
            // The card names itself by its seq, which gives lines such as "今天: e c". A row without
            // a card shows as "?", so it fails the comparison instead of being skipped.
            auto* card = qobject_cast<NoticeTreeCard*>(tree->itemWidget(group->child(j), 0));
            cards << (card ? card->pushMessage().seq : QStringLiteral("?"));
        }
        out << group->text(0) + ": " + cards.join(' ');
    }
    return out;
}

// Finds the card of a notice among those the view holds, or null when there is none of that type
// with that seq. Callers that use the result unchecked rely on the card being there.
template <typename Card> Card* cardOf(NoticeTreeView& view, const QString& seq)
{
    for (QWidget* widget : view.items().keys()) {
        auto* card = qobject_cast<Card*>(widget);
        if (card && card->pushMessage().seq == seq)
            return card;
    }
    return nullptr;
}

// Looks a button up by its object name; the names are thus part of what the tests depend on.
QPushButton* button(QWidget* card, const char* name)
{
    return card->findChild<QPushButton*>(QString::fromLatin1(name));
}

// The text as displayed, which may be cut, and not the notice's full content.
QString content(QWidget* card)
{
    return card->findChild<QLabel*>("labelContent")->text();
}

// What a label shows of its text, and the links in it.
QPair<QString, QStringList> shownWithLinks(const QLabel* label)
{
    // A plain-text label shows its text literally and can hold no links, so parsing it as HTML
    // would alter it.
    if (label->textFormat() == Qt::PlainText)
        return { label->text(), {} };
    QTextDocument document;
    document.setHtml(label->text());
    QStringList links;
    // A document is made of blocks, and each block of fragments of equal format. An address within
    // one format is one fragment and gives one entry, in reading order.
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            if (it.fragment().charFormat().isAnchor())
                links << it.fragment().charFormat().anchorHref();
        }
    }
    // Plain text turns line breaks back into newlines and non-breaking spaces into ordinary ones,
    // so the result can be compared with the server's text.
    return { document.toPlainText(), links };
}

// Takes the addresses the desktop would open.
class BrowserStandIn : public QObject
{
    Q_OBJECT

public:
    QList<QUrl> opened;

public slots:
    // Has to be a slot taking one QUrl: QDesktopServices calls it by name in place of opening the
    // address.
    void openUrl(const QUrl& url) { opened << url; }
};

// Restores the machine's zone after a test changed it.
struct ZoneGuard
{
    // The old value is saved when the guard is constructed, so the guard must exist before the
    // test changes TZ.
    QByteArray previous = qgetenv("TZ");
    // Kept apart from the value because an unset variable and an empty one read the same, yet must
    // be restored differently.
    bool had = qEnvironmentVariableIsSet("TZ");
    ~ZoneGuard()
    {
        if (had)
            qputenv("TZ", previous);
        else
            qunsetenv("TZ");
        // The C library keeps the zone it last read; without this the restored variable would not
        // take effect for it.
        tzset();
    }
};

// Lists the dialogs of one kind now on screen. Dialogs that are hidden but not yet deleted are
// left out, so an empty result does not prove that they are gone.
template <typename Dialog> QList<Dialog*> visibleDialogs()
{
    QList<Dialog*> found;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<Dialog*>(window);
        if (dialog && dialog->isVisible())
            found << dialog;
    }
    return found;
}

// Acts on the first visible dialog of its kind once ready() holds for it. The
// dialogs run their own modal loops, so the test acts from inside them; one
// that never gets ready is closed after a minute, so the test fails instead
// of hanging.
template <typename Dialog> class DialogDriver : public QObject
{
public:
    // Polling begins at construction. The driver must therefore be created before the click that
    // opens the dialog, since that click may not return until the dialog is closed.
    DialogDriver(std::function<bool(Dialog*)> ready, std::function<void(Dialog*)> act)
        : m_ready(std::move(ready))
        , m_act(std::move(act))
    {
        m_clock.start();
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, &DialogDriver::poll);
        m_timer.start();
    }

    // Becomes 1 when the driver has acted and goes no higher, because the timer stops first. A
    // test checks it to know that its dialog appeared at all.
    int acted = 0;
    // Set when a dialog was on screen but did not get ready in time and was closed by the driver.
    bool gaveUp = false;

private:
    void poll()
    {
        const QList<Dialog*> dialogs = visibleDialogs<Dialog>();
        // No dialog yet: keep polling. Time running out matters just for a dialog that is on
        // screen, so a driver whose dialog never comes simply stays idle.
        if (dialogs.isEmpty())
            return;
        Dialog* dialog = dialogs.first();
        if (m_ready(dialog)) {
            // Stopped before acting: the action may run an event loop of its own, and a tick in
            // there would act a second time.
            m_timer.stop();
            ++acted;
            m_act(dialog);
        } else if (m_clock.hasExpired(60000)) {
            m_timer.stop();
            gaveUp = true;
            dialog->reject();
        }
    }

    std::function<bool(Dialog*)> m_ready;
    std::function<void(Dialog*)> m_act;
    QElapsedTimer m_clock;
    QTimer m_timer;
};

} // namespace

// The platform, the server and the store are set up once and shared by the slots. Between slots,
// init empties the stored notices and the request log, and cleanup waits for outstanding work, so
// that a late answer does not land in the next test. Views are created inside the slots and go
// away with them.
class TestNoticeLists : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void dayGroupsOnTheServerClock_data();
    void dayGroupsOnTheServerClock();
    void closingMarksTheNoticeDeleted();
    void sameDistinctReplacesInSystemAndGroupLists();
    void businessGroupReadState();
    void businessGroupCardTexts_data();
    void businessGroupCardTexts();
    void invitationThroughTheCardsAgreeButton_data();
    void invitationThroughTheCardsAgreeButton();
    void expandingResizesTheRow();
    void storeManagementAnswerState_data();
    void storeManagementAnswerState();
    void storeManagementAnswer_data();
    void storeManagementAnswer();
    void systemCardDetailButton();
    void paymentCardElision();
    void hugeTextsAreBounded_data();
    void hugeTextsAreBounded();
    void tradeCardButtons_data();
    void tradeCardButtons();
    void tradeCardOpensTheRoomHistory();
    void tradeCardLinks_data();
    void tradeCardLinks();
    void tradeCardLinkOpensTheBrowser();
    void tradeCardShowsThePartysPhone_data();
    void tradeCardShowsThePartysPhone();
    void tradeListAddsNewestFirst();
    void silentNoticesInNoList();
    void storageKeys_data();
    void storageKeys();
    void iconFilesStayInTheAvatarFolder();
    void invitationThroughTheGroupDialog_data();
    void invitationThroughTheGroupDialog();
    void agreementThroughTheGroupDialog();
    void announcementThroughTheGroupDialog();

private:
    // Root of the configuration file and of the avatar folder that the icon test expects.
    TestHome m_home;
    FakeRestServer m_server;
    // Handed to the platform in initTestCase and kept here to count how often a notice was saved.
    FakePersistence* m_store = nullptr;
};

// Order matters: the server has to run before its base URL goes into the configuration, and the
// platform must be initialised before ctx() can give the user whose id and phone are set.
void TestNoticeLists::initTestCase()
{
    QVERIFY(m_server.start());
    m_server.setDefaultReply(ok());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->init(m_home.filePath("config/jztwfn.sys"));
    // The prefix is the one the tests use in the paths of prepared replies and counted requests;
    // the two must change together.
    HVConfiger::instance()->setApiUrl(m_server.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVConfiger::instance()->setSingleGroup(QString());
    m_store = new FakePersistence;
    HVPlatform::instance()->init(new FakeBusiness, m_store, new FakeCodec);
    ctx()->GetMySelf()->setID("1001");
    // The phone number names the user's folder; the expected avatar path in the icon test contains
    // it.
    ctx()->GetMySelf()->setPhone("13800001001");
    // The cards' details open nothing here.
    PushMessageHandler::instance()->setDialogs({});
    // Stored notices reach the open lists as they do in the program; the
    // handler's own arrival work is tested on its own.
    EventMessageReceiver::instance();
    PushMessageReceiver::instance()->setHandler({});
}

void TestNoticeLists::init()
{
    // keys() gives a separate list, so notices can be removed from the store while the loop runs.
    for (const QString& id : ctx()->GetAllNotifyMessage().keys())
        HVPlatform::instance()->getContextServiceImpl()->OnDelNotifyMessage(id);
    m_server.clearRequests();
    m_server.setHandler(nullptr);
}

// Runs after each slot, and is also called inside some of them before they check that something
// did not happen. By then the workers are done and their queued results delivered, so an unwanted
// request or message box would have shown up.
void TestNoticeLists::cleanup()
{
    PushMessageHandler::instance()->setDialogs({});
    // The workers come first because they can still post results to the main thread; delivering
    // events before they finish would miss those.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    // Deferred deletions are not handled by the call above and need to be asked for by type. They
    // come last since the events just delivered may have requested some.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// One zone at UTC, one equal to the server's and one behind UTC; the expected groups are the same
// for the three.
void TestNoticeLists::dayGroupsOnTheServerClock_data()
{
    QTest::addColumn<QByteArray>("zone");
    QTest::newRow("UTC") << QByteArray("UTC");
    QTest::newRow("Shanghai") << QByteArray("Asia/Shanghai");
    QTest::newRow("New York") << QByteArray("America/New_York");
}

void TestNoticeLists::dayGroupsOnTheServerClock()
{
    QFETCH(QByteArray, zone);
    // Created before TZ is changed, so it remembers the machine's own zone.
    ZoneGuard guard;
    qputenv("TZ", zone);
    tzset();
    // Stored oldest first, as the store gives them.
    store(noticeMap("a", 600, "PRO_S_002", serverAt(3, "10:00:00")));
    store(noticeMap("b", 600, "PRO_S_002", serverAt(1, "09:00:00")));
    // One second past midnight on the server is 16:00:01 UTC of the previous day. A list that
    // grouped by local date would put this card under yesterday in UTC or New York.
    store(noticeMap("c", 600, "PRO_S_002", serverAt(0, "00:00:01")));
    store(noticeMap("d", 600, "PRO_S_002", serverAt(1, "10:00:00")));
    HCTMsgView view;
    view.loadMessages();
    // Arriving later: an undated one goes under "今天", an older one under its day.
    arrive(noticeMap("e", 600, "PRO_S_002", QVariant()));
    // Dated between two existing groups' contents, it must join the three-day-old group above "a"
    // (11:00 over 10:00) although it arrived last.
    arrive(noticeMap("f", 600, "PRO_S_002", serverAt(3, "11:00:00")));
    QCOMPARE(treeText(view.tree()),
        (QStringList { "今天: e c", serverDay(1) + ": d b", serverDay(3) + ": f a" }));
    // Time labels on the server's clock as well.
    QCOMPARE(cardOf<HCTMsgItemWidget>(view, "c")->findChild<QLabel*>("labelTime")->text(), QStringLiteral("00:00"));
    // Loading and adding wrote no flag.
    QVERIFY(!flag("c", "isDeleted").isValid());
    QVERIFY(!flag("c", "Readed").isValid());
}

void TestNoticeLists::closingMarksTheNoticeDeleted()
{
    store(noticeMap("old", 500, "ORD_DFT_001", serverAt(2, "08:00:00")));
    store(noticeMap("x", 500, "ORD_DFT_001", serverAt(0, "00:00:01")));
    store(noticeMap("y", 500, "ORD_DFT_001", serverAt(0, "00:00:02")));
    DFTMsgView view;
    view.loadMessages();
    QCOMPARE(treeText(view.tree()), (QStringList { "今天: y x", serverDay(2) + ": old" }));

    // Storing the notice has already saved it, so the count is compared with this baseline:
    // closing must save exactly once more.
    const int savesBefore = m_store->count("message:old");
    cardOf<DFTMsgItemWidget>(view, "old")->OnPushButtonCloseClicked();
    // The only card of its day takes the day with it.
    QCOMPARE(treeText(view.tree()), QStringList { "今天: y x" });
    QCOMPARE(flag("old", "isDeleted").toInt(), 1);
    QCOMPARE(m_store->count("message:old"), savesBefore + 1);
    cardOf<DFTMsgItemWidget>(view, "x")->OnPushButtonCloseClicked();
    // Closing "x" leaves "y" in the group, so today's title stays.
    QCOMPARE(treeText(view.tree()), QStringList { "今天: y" });
    QCOMPARE(view.items().size(), 1);

    // A card the list no longer holds still marks its notice.
    view.on_ItemClose(nullptr, "y");
    // The mark depends on the seq alone. Given no card, the view sets the flag and leaves the tree
    // as it is, so "y" is still listed on the next line.
    QCOMPARE(flag("y", "isDeleted").toInt(), 1);
    QCOMPARE(treeText(view.tree()), QStringList { "今天: y" });

    // The next start lists none of them.
    DFTMsgView next;
    // The three notices now carry isDeleted 1 and are skipped on loading, which leaves no group
    // title either.
    next.loadMessages();
    QVERIFY(treeText(next.tree()).isEmpty());
}

// Notices whose params hold the same "distinct" value replace each other in the system and
// business-group lists. The replaced card goes and its notice is marked deleted, so it does not
// return at the next start.
void TestNoticeLists::sameDistinctReplacesInSystemAndGroupLists()
{
    const QVariantMap key { { "distinct", "k1" } };
    store(noticeMap("s1", 300, "SYS_1", serverAt(0, "00:00:01"), key));
    store(noticeMap("s2", 300, "SYS_1", serverAt(0, "00:00:02"), key));
    // Has no key, so it stays beside the others through the replacements that follow.
    store(noticeMap("s3", 300, "SYS_1", serverAt(0, "00:00:03")));
    SystemMsgView system;
    system.loadMessages();
    // Loading keeps the newest card of a key and marks the older deleted.
    QCOMPARE(treeText(system.tree()), QStringList { "今天: s3 s2" });
    QCOMPARE(flag("s1", "isDeleted").toInt(), 1);
    QVERIFY(!flag("s2", "isDeleted").isValid());

    // Takes the place of "s2", which had itself replaced "s1" on loading; "s3" keeps its card.
    arrive(noticeMap("s4", 300, "SYS_1", serverTimeText(0), key));
    QCOMPARE(treeText(system.tree()), QStringList { "今天: s4 s3" });
    QCOMPARE(flag("s2", "isDeleted").toInt(), 1);
    // No key replaces nothing.
    arrive(noticeMap("s5", 300, "SYS_1", serverTimeText(0)));
    QCOMPARE(treeText(system.tree()), QStringList { "今天: s5 s4 s3" });

    BusiGroupMsgView group;
    // Dated yesterday, so its replacement comes in under another day. The old card must be found
    // across groups, and yesterday's title disappears with it.
    arrive(noticeMap("g1", 200, "8007", serverTimeText(1), key));
    arrive(noticeMap("g2", 200, "8007", serverTimeText(0), key));
    QCOMPARE(treeText(group.tree()), QStringList { "今天: g2" });
    QCOMPARE(flag("g1", "isDeleted").toInt(), 1);

    // The brand-service list keeps both.
    HCTMsgView brand;
    arrive(noticeMap("h1", 600, "PRO_S_002", serverTimeText(0), key));
    arrive(noticeMap("h2", 600, "PRO_S_002", serverTimeText(0), key));
    QCOMPARE(treeText(brand.tree()), QStringList { "今天: h2 h1" });
}

void TestNoticeLists::businessGroupReadState()
{
    // Stored announcements: unread ones (flag false or absent) carry the dot.
    store(noticeMap("ad-old", 200, "8006", serverTimeText(1)), { { "Readed", false } });
    // The dot depends on the stored flag: this card has none, whereas a notice stored without the
    // flag counts as unread.
    store(noticeMap("ad-read", 200, "8006", serverTimeText(1)), { { "Readed", true } });
    store(noticeMap("ad-unflagged", 200, "8006", serverTimeText(1)));
    BusiGroupMsgView view;
    view.loadMessages();
    QVERIFY(cardOf<BusiGroupMsgItemWidget>(view, "ad-old")->hasUnreadMark());
    QVERIFY(!cardOf<BusiGroupMsgItemWidget>(view, "ad-read")->hasUnreadMark());
    QVERIFY(cardOf<BusiGroupMsgItemWidget>(view, "ad-unflagged")->hasUnreadMark());
    // Showing an unflagged notice as unread does not write the flag; it stays absent until
    // something reads the notice.
    QVERIFY(!flag("ad-unflagged", "Readed").isValid());

    // Arrival: an announcement stays unread, anything else is read at once.
    arrive(noticeMap("ad-new", 200, "8006", serverTimeText(0)));
    arrive(noticeMap("inv", 200, "8002", serverTimeText(0)));
    QCOMPARE(flag("ad-new", "Readed").toBool(), false);
    // An absent flag also reads as false, so this shows that false was really written on arrival.
    QVERIFY(flag("ad-new", "Readed").isValid());
    QCOMPARE(flag("inv", "Readed").toBool(), true);
    QVERIFY(m_store->count("message:ad-new") >= 1);
    BusiGroupMsgItemWidget* announcement = cardOf<BusiGroupMsgItemWidget>(view, "ad-new");
    QVERIFY(announcement->hasUnreadMark());
    // Read on arrival, so it has no dot even though the view was open and nobody clicked it.
    QVERIFY(!cardOf<BusiGroupMsgItemWidget>(view, "inv")->hasUnreadMark());

    // Opening the detail reads it: the dot goes, the flag is set.
    announcement->OnButtonDetailClicked();
    // No dialog is installed in this test, so the notice is marked read by the click itself and
    // not by a dialog that was shown.
    QVERIFY(!announcement->hasUnreadMark());
    QCOMPARE(flag("ad-new", "Readed").toBool(), true);
}

void TestNoticeLists::businessGroupCardTexts_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariantMap>("flags");
    QTest::addColumn<QString>("detail"); // empty: no detail button
    QTest::addColumn<QString>("agree"); // empty: no agree button
    QTest::addColumn<bool>("agreeEnabled");
    QTest::newRow("invitation") << "8002" << QVariantMap {} << "查看详情>>" << "同意" << true;
    // The Handled flag alone turns the button to "已同意" and disables it; the detail stays
    // available.
    QTest::newRow("invitation handled") << "8002" << QVariantMap { { "Handled", true } } << "查看详情>>" << "已同意"
                                        << false;
    QTest::newRow("complaint") << "8015" << QVariantMap {} << "查看投诉>>" << "" << false;
    QTest::newRow("upgrade") << "9002" << QVariantMap {} << "马上升级>>" << "" << false;
    QTest::newRow("no detail") << "8005" << QVariantMap {} << "" << "" << false;
}

void TestNoticeLists::businessGroupCardTexts()
{
    QFETCH(QString, code);
    QFETCH(QVariantMap, flags);
    QFETCH(QString, detail);
    QFETCH(QString, agree);
    QFETCH(bool, agreeEnabled);
    // The flags are stored before the card is built, so the card has to derive its buttons from
    // the notice on construction.
    BusiGroupMsgItemWidget card(store(noticeMap("c-" + code, 200, code, serverTimeText(0)), flags));
    // The card itself is not on screen, so isVisible() would be false for its children.
    // isVisibleTo() tells whether the button would show if the card did.
    QCOMPARE(button(&card, "pushButtonDetail")->isVisibleTo(&card), !detail.isEmpty());
    if (!detail.isEmpty())
        QCOMPARE(button(&card, "pushButtonDetail")->text(), detail);
    QPushButton* agreeButton = button(&card, "pushButtonAgree");
    QCOMPARE(agreeButton->isVisibleTo(&card), !agree.isEmpty());
    if (!agree.isEmpty()) {
        QCOMPARE(agreeButton->text(), agree);
        QCOMPARE(agreeButton->isEnabled(), agreeEnabled);
    }
}

void TestNoticeLists::invitationThroughTheCardsAgreeButton_data()
{
    QTest::addColumn<QByteArray>("reply"); // empty: refused by the server
    QTest::addColumn<QString>("success"); // empty: none
    // Status 1 means the member is in the group, status 0 that the join waits for approval. Both
    // count as agreed and mark the notice handled; only the message differs.
    QTest::newRow("joined") << QByteArray(R"({"retCode":"200","result":{"status":1}})") << "加入标题inv成功！";
    QTest::newRow("waits for review") << QByteArray(R"({"retCode":"200","result":{"status":0}})")
                                      << "您已同意加入该群，请等待群秘书长审核！";
    QTest::newRow("refused by the server") << QByteArray() << "";
}

// The card's own agree button in the list answers the invitation itself, no
// dialog in between.
void TestNoticeLists::invitationThroughTheCardsAgreeButton()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, success);
    PushMessageHandler::instance()->setDialogs(PushMessageHandler::programDialogs());
    // An empty reply in the row stands for a refusal, so failed() is sent instead.
    m_server.setReply("/ctx/tks2/gis016",
        reply.isEmpty() ? failed() : FakeRestServer::raw(reply, "application/json"));
    // A member of this grade joins without the group being looked up.
    BusiGroupMsgView view;
    // Arrives after the view was created, so its card comes in through the push path and not
    // through loading.
    arriveInvitation("30");
    auto* card = cardOf<BusiGroupMsgItemWidget>(view, "inv");
    QVERIFY(card);
    QPushButton* agree = button(card, "pushButtonAgree");
    QVERIFY(agree->isVisibleTo(card));
    QVERIFY(agree->isEnabled());

    // Has to exist before the click, as the success message may come up at any time after it.
    MessageBoxWatcher boxes;
    agree->click();
    // Nothing to press twice while the answer is on its way.
    QVERIFY(!agree->isEnabled());
    // The first four numbers come from the invitation, the last is the join type this button
    // sends.
    QCOMPARE(joinAsked(m_server), (QList<int> { 31, 3, 4, 5, 1 }));
    // This is the service that looks the group up; the card must not have asked it.
    QCOMPARE(m_server.requestCount("/ctx/tks2/gis001"), 0);
    if (success.isEmpty()) {
        // After a refusal the button comes back with its old text and the notice is not marked, so
        // the member can try again.
        QTRY_VERIFY_WITH_TIMEOUT(agree->isEnabled(), 20000);
        QCOMPARE(agree->text(), QStringLiteral("同意"));
        QVERIFY(!flag("inv", "Handled").toBool());
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(agree->text(), QStringLiteral("已同意"), 20000);
        QVERIFY(!agree->isEnabled());
        QCOMPARE(flag("inv", "Handled").toBool(), true);
        QTRY_VERIFY_WITH_TIMEOUT(boxes.texts.contains(success), 20000);
    }
    // Lets late results arrive first; checked earlier, a missing success message would prove
    // nothing. Running it again after the slot does no harm, as nothing is left to wait for.
    cleanup();
    if (success.isEmpty())
        QVERIFY(boxes.texts.filter(QStringLiteral("加入")).isEmpty());
}

void TestNoticeLists::expandingResizesTheRow()
{
    // Sixty wide characters, too long for the collapsed card, so the text is cut and the expand
    // button appears.
    const QString longText = QString(60, QChar(0x6587));
    BusiGroupMsgView view;
    view.resize(601, 501);
    view.show();
    arrive(noticeMap("long", 200, "8007", serverTimeText(0), {}, longText));
    auto* card = cardOf<BusiGroupMsgItemWidget>(view, "long");
    QPushButton* expand = button(card, "pushButtonExpand");
    QVERIFY(expand->isVisibleTo(card));
    QVERIFY(content(card).endsWith(QChar(0x2026)));
    // The view maps each card to its tree row. The row's size hint decides the height given to the
    // card, so it must change along with the card.
    QTreeWidgetItem* row = view.items().value(card);
    QCOMPARE(row->sizeHint(0).height(), 60);

    expand->click();
    QCOMPARE(expand->text(), QStringLiteral("收起<"));
    QCOMPARE(content(card), longText);
    QVERIFY(row->sizeHint(0).height() > 60);
    // An expanded row grows with its text but stays within 200 pixels.
    QVERIFY(row->sizeHint(0).height() <= 200);
    expand->click();
    QCOMPARE(expand->text(), QStringLiteral("展开>"));
    QVERIFY(content(card).endsWith(QChar(0x2026)));
    QCOMPARE(row->sizeHint(0).height(), 60);

    // Hovering swaps the time for the close button.
    QEvent enter(QEvent::Enter);
    // Sent straight to the card, so the result does not depend on where the real mouse pointer is.
    QCoreApplication::sendEvent(card, &enter);
    QVERIFY(button(card, "pushButtonClose")->isVisibleTo(card));
    QVERIFY(!card->findChild<QLabel*>("labelTime")->isVisibleTo(card));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(card, &leave);
    QVERIFY(!button(card, "pushButtonClose")->isVisibleTo(card));
    QVERIFY(card->findChild<QLabel*>("labelTime")->isVisibleTo(card));
}

void TestNoticeLists::storeManagementAnswerState_data()
{
    QTest::addColumn<QVariantMap>("flags");
    QTest::addColumn<QString>("agree"); // empty: hidden
    QTest::addColumn<QString>("refuse");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("open") << QVariantMap {} << "同意" << "拒绝" << true;
    // Handled holds 1 for agreed and 2 for refused here, where a group invitation holds a plain
    // true. The button not chosen is hidden.
    QTest::newRow("agreed") << QVariantMap { { "Handled", 1 } } << "已同意" << "" << false;
    QTest::newRow("refused") << QVariantMap { { "Handled", 2 } } << "" << "已拒绝" << false;
}

void TestNoticeLists::storeManagementAnswerState()
{
    QFETCH(QVariantMap, flags);
    QFETCH(QString, agree);
    QFETCH(QString, refuse);
    QFETCH(bool, enabled);
    SystemMsgItemWidget card(store(noticeMap("sm", 300, "11001", serverTimeText(0)), flags));
    // Runs the same checks on both buttons. An empty expected text means hidden, and text and
    // enabled state are then not compared.
    for (const auto& [name, textShown] : { std::pair<const char*, QString> { "pushButtonAgree", agree },
             std::pair<const char*, QString> { "pushButtonRefuse", refuse } }) {
        QPushButton* answer = button(&card, name);
        QCOMPARE(answer->isVisibleTo(&card), !textShown.isEmpty());
        if (!textShown.isEmpty()) {
            QCOMPARE(answer->text(), textShown);
            QCOMPARE(answer->isEnabled(), enabled);
        }
    }
    QVERIFY(!button(&card, "pushButtonDetail")->isVisibleTo(&card));
}

void TestNoticeLists::storeManagementAnswer_data()
{
    QTest::addColumn<bool>("agree");
    QTest::addColumn<bool>("succeeds");
    QTest::newRow("agree") << true << true;
    QTest::newRow("refuse") << false << true;
    QTest::newRow("agree refused by the server") << true << false;
}

// Presses one of the two buttons and follows the answer: both buttons locked, the request sent,
// then either the chosen button left showing the result or, after a refusal by the server, both
// buttons back as they were.
void TestNoticeLists::storeManagementAnswer()
{
    QFETCH(bool, agree);
    QFETCH(bool, succeeds);
    m_server.setReply("/ctx/tks2/odss007", succeeds ? ok() : failed());
    const QString longText = QString(40, QChar(0x6587));
    SystemMsgItemWidget card(
        store(noticeMap("req", 300, "11001", serverTimeText(0), { { "id", 812 } }, longText)));
    QPushButton* agreeButton = button(&card, "pushButtonAgree");
    QPushButton* refuseButton = button(&card, "pushButtonRefuse");
    (agree ? agreeButton : refuseButton)->click();
    // Nothing to press twice while the answer is on its way.
    QVERIFY(!agreeButton->isEnabled() && !refuseButton->isEnabled());
    QVERIFY(m_server.waitForRequests("/ctx/tks2/odss007", 1));
    const QVariantMap sent = m_server.lastRequest("/ctx/tks2/odss007").map().value("param").toMap();
    QCOMPARE(sent.value("id").toInt(), 812);
    // The service knows the answer as 100 or 90, while the notice's own flag records it as 1 or 2;
    // the two scales must not be mixed up.
    QCOMPARE(sent.value("status").toInt(), agree ? 100 : 90);
    if (!succeeds) {
        // The failed answer leaves no trace on the notice, so the request stays open and can be
        // answered again.
        QTRY_VERIFY(agreeButton->isEnabled() && refuseButton->isEnabled());
        QCOMPARE(agreeButton->text(), QStringLiteral("同意"));
        QVERIFY(refuseButton->isVisibleTo(&card));
        QVERIFY(!flag("req", "Handled").isValid());
        return;
    }
    QPushButton* done = agree ? agreeButton : refuseButton;
    QTRY_COMPARE(done->text(), agree ? QStringLiteral("已同意") : QStringLiteral("已拒绝"));
    QVERIFY(!done->isEnabled());
    // The other button goes away, which is what gives the text its extra room below.
    QVERIFY(!(agree ? refuseButton : agreeButton)->isVisibleTo(&card));
    QCOMPARE(flag("req", "Handled").toInt(), agree ? 1 : 2);
    // Answered: collapsing elides at 340 instead of 290.
    QCOMPARE(content(&card), NoticeTreeCard::elide(longText, 340));
}

void TestNoticeLists::systemCardDetailButton()
{
    // This code has a detail button, labelled for certifying again; the code further down has
    // none.
    SystemMsgItemWidget recertify(store(noticeMap("rc", 300, "1202", serverTimeText(0))));
    QVERIFY(button(&recertify, "pushButtonDetail")->isVisibleTo(&recertify));
    QCOMPARE(button(&recertify, "pushButtonDetail")->text(), QStringLiteral("重新认证"));

    const QString longText = QString(40, QChar(0x6587));
    SystemMsgItemWidget page(store(noticeMap("pg", 300, "1203", serverTimeText(0), {}, longText)));
    QVERIFY(!button(&page, "pushButtonDetail")->isVisibleTo(&page));
    // Without a detail button the text may take 400 pixels before it is cut.
    QCOMPARE(content(&page), NoticeTreeCard::elide(longText, 400));
    QVERIFY(button(&page, "pushButtonMore")->isVisibleTo(&page));
    // The cut text gets no tooltip here, as the button for more gives access to the rest.
    QVERIFY(page.findChild<QLabel*>("labelContent")->toolTip().isEmpty());
}

void TestNoticeLists::paymentCardElision()
{
    const QString longText = QString(60, QChar(0x6587));
    // Payment cards have neither a detail nor an expand button, so the full text is offered as a
    // tooltip.
    DFTMsgItemWidget wide(store(noticeMap("w", 500, "ORD_DFT_001", serverTimeText(0), {}, longText)));
    QVERIFY(!button(&wide, "pushButtonDetail")->isVisibleTo(&wide));
    QCOMPARE(content(&wide), NoticeTreeCard::elide(longText, 500));
    QVERIFY(content(&wide).endsWith(QChar(0x2026)));
    QCOMPARE(wide.findChild<QLabel*>("labelContent")->toolTip(), longText);
    QCOMPARE(wide.maximumHeight(), 60);
    // Equal minimum and maximum fix the height at 60.
    QCOMPARE(wide.minimumHeight(), 60);

    DFTMsgItemWidget shortCard(store(noticeMap("s", 500, "ORD_DFT_001", serverTimeText(0), {}, "短")));
    QCOMPARE(content(&shortCard), QStringLiteral("短"));
    // A text that fits is not repeated in a tooltip.
    QVERIFY(shortCard.findChild<QLabel*>("labelContent")->toolTip().isEmpty());
}

void TestNoticeLists::hugeTextsAreBounded_data()
{
    QTest::addColumn<int>("noticeType");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("expand"); // the expand button, if the card has one
    QTest::newRow("system, with detail") << 300 << "1202" << "pushButtonMore";
    QTest::newRow("system, store request") << 300 << "11001" << "pushButtonMore";
    QTest::newRow("business group") << 200 << "8007" << "pushButtonExpand";
    QTest::newRow("brand service") << 600 << "PRO_S_002" << "pushButtonMore";
    QTest::newRow("payment") << 500 << "ORD_DFT_001" << "";
    QTest::newRow("trade") << 100 << "INQ_S_001" << "";
}

void TestNoticeLists::hugeTextsAreBounded()
{
    QFETCH(int, noticeType);
    QFETCH(QString, code);
    QFETCH(QString, expand);
    // Two million characters of title and content: the cards lay out a
    // bounded prefix, marked as cut.
    const QString huge = QString(2000000, QChar(0x6587));
    QVariantMap map = noticeMap("huge", noticeType, code, serverTimeText(0), {}, huge);
    // Replaces the short title made by noticeMap, so both labels get the long text.
    map.insert("title", huge);
    const PushMessage push = store(map);
    // The card classes differ from case to case; held as a plain widget, the card's labels are
    // then found by object name.
    std::unique_ptr<QWidget> card;
    switch (noticeType) {
    case 100:
        card = std::make_unique<DealMsgItemWidget>(push);
        break;
    case 200:
        card = std::make_unique<BusiGroupMsgItemWidget>(push);
        break;
    case 300:
        card = std::make_unique<SystemMsgItemWidget>(push);
        break;
    case 500:
        card = std::make_unique<DFTMsgItemWidget>(push);
        break;
    default:
        card = std::make_unique<HCTMsgItemWidget>(push);
        break;
    }
    auto* title = card->findChild<QLabel*>("labelTitle");
    auto* text = card->findChild<QLabel*>("labelContent");
    // At most 200 characters and the ellipsis. The content below is limited in the same way, to
    // 4000 and the ellipsis.
    QVERIFY(title->text().size() <= 201);
    QVERIFY(title->text().endsWith(QChar(0x2026)));
    QVERIFY(text->text().size() <= 4001);
    QVERIFY(text->text().endsWith(QChar(0x2026)));
    // The tooltip has its own allowance and must not carry the whole text either, as it is laid
    // out too.
    QVERIFY(text->toolTip().size() <= 4100);
    if (!expand.isEmpty()) {
        // Expanding shows more of the text but keeps to the same limit and still marks the cut.
        button(card.get(), expand.toLatin1().constData())->click();
        QVERIFY(text->text().size() <= 4001);
        QVERIFY(text->text().endsWith(QChar(0x2026)));
    }
    // Short texts stay whole.
    QCOMPARE(NoticeTreeCard::boundedText(QStringLiteral("短"), 1), QStringLiteral("短"));
    // Zero-width spaces take no room, so 1500 of them would pass a limit on width alone. The
    // ellipsis shows that the number of characters is limited as well.
    QCOMPARE(NoticeTreeCard::elide(QString(1500, QChar(0x200b)), 400).right(1), QString(QChar(0x2026)));
}

void TestNoticeLists::tradeCardButtons_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<bool>("line");
    // The record and join buttons need a room. A room is not enough, though: the order list row
    // has one too and shows neither.
    const QVariantMap room { { "roomId", "r1" } };
    QTest::newRow("inquiry to a seller") << "INQ_S_001" << room
                                         << QStringList { "pushButtonDetail", "pushButtonBuyer", "pushButtonMsgRecord",
                                                "pushButtonJoin" }
                                         << true;
    QTest::newRow("inquiry by a buyer") << "INQ_D_001" << QVariantMap {}
                                        << QStringList { "pushButtonDetail", "pushButtonSeller" } << true;
    QTest::newRow("order list") << "ORD_S_004" << room << QStringList { "pushButtonDetail", "pushButtonBuyer" }
                                << true;
    // This family shows no buttons at all, and the separating line goes with them.
    QTest::newRow("REP family") << "REP_S_001" << room << QStringList {} << false;
    QTest::newRow("complaint") << "1019" << QVariantMap { { "grpId", 25 } }
                               << QStringList { "pushButtonDetail", "pushButtonComplain" } << true;
}

void TestNoticeLists::tradeCardButtons()
{
    QFETCH(QString, code);
    QFETCH(QVariantMap, params);
    QFETCH(QStringList, shown);
    QFETCH(bool, line);
    // Built without storing the notice: the card must manage with the notice's own data and no
    // stored message behind it.
    PushMessage push;
    push.loadMap(noticeMap("t", 100, code, "2018-03-05 09:07:00", params));
    DealMsgItemWidget card(push);
    QStringList visible;
    // The names are tried in this order, so the expected lists in the rows must follow it. The
    // close button is tried too, though no row lists it: a card at rest must not show it.
    for (const char* name : { "pushButtonDetail", "pushButtonBuyer", "pushButtonSeller", "pushButtonMsgRecord",
             "pushButtonJoin", "pushButtonComplain", "pushButtonClose" }) {
        if (button(&card, name)->isVisibleTo(&card))
            visible << QString::fromLatin1(name);
    }
    QCOMPARE(visible, shown);
    QCOMPARE(card.findChild<QFrame*>("line")->isVisibleTo(&card), line);
    if (code == "ORD_S_004")
        QCOMPARE(button(&card, "pushButtonDetail")->text(), QStringLiteral("订单列表"));
    // The label leaves out the seconds.
    QCOMPARE(card.findChild<QLabel*>("labelTime")->text(), QStringLiteral("2018-03-05 09:07"));
    QCOMPARE(card.size(), QSize(540, 160));
}

void TestNoticeLists::tradeCardOpensTheRoomHistory()
{
    // The card knows no history window: it asks the handler's dialogs.
    QList<QPair<QString, QDate>> opened;
    PushMessageHandler::Dialogs dialogs;
    // Records the request in place of opening a window. The lambda refers to the local list, so it
    // must not outlive this slot; cleanup puts empty dialogs back.
    dialogs.history = [&opened](const QString& roomId, const QDate& day) { opened << qMakePair(roomId, day); };
    PushMessageHandler::instance()->setDialogs(dialogs);
    PushMessage push;
    push.loadMap(noticeMap("t", 100, "INQ_S_001", "2018-03-05 09:07:00", { { "roomId", "r1" } }));
    DealMsgItemWidget card(push);
    button(&card, "pushButtonMsgRecord")->click();
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first, QStringLiteral("r1"));
    // The history opens on the day of the notice by the server's clock.
    QCOMPARE(opened.first().second, push.serverTime().date());
    // Two invalid dates would compare equal above, so validity is checked separately.
    QVERIFY(opened.first().second.isValid());
}

void TestNoticeLists::tradeCardLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("links");
    // Tags and entities are shown as typed: the text with its "<b>" and "&amp;" must come back
    // unchanged.
    QTest::newRow("no address") << "订单 <b>A1</b> &amp; 已发货" << QStringList {};
    QTest::newRow("address in a sentence")
        << "请查看 https://127.0.0.1:9/order?id=1&x=2。谢谢" << QStringList { "https://127.0.0.1:9/order?id=1&x=2" };
    // The comma, the bracket and the full stop after an address belong to the sentence and not to
    // the link.
    QTest::newRow("two addresses, closing punctuation")
        << "见 http://127.0.0.1:9/a, (http://127.0.0.1:9/b)." << QStringList { "http://127.0.0.1:9/a", "http://127.0.0.1:9/b" };
    QTest::newRow("markup around an address")
        << "<img src=/dev/zero><a href=\"http://127.0.0.1:9/x\">点</a>  两个空格\n下一行"
        << QStringList { "http://127.0.0.1:9/x" };
    // Just web addresses become links; these stay readable as plain text.
    QTest::newRow("other schemes stay text") << "file:///etc/passwd javascript:alert(1) ftp://127.0.0.1/"
                                             << QStringList {};
}

// The server's text shows as it stands, web addresses in it as links.
void TestNoticeLists::tradeCardLinks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    PushMessage push;
    push.loadMap(noticeMap("t", 100, "INQ_S_001", "2018-03-05 09:07:00", {}, text));
    DealMsgItemWidget card(push);
    auto* label = card.findChild<QLabel*>("labelContent");
    const auto shown = shownWithLinks(label);
    // Compares the whole visible text, so making links may neither drop nor add a character,
    // including double spaces and the line break.
    QCOMPARE(shown.first, text);
    QCOMPARE(shown.second, links);
    QVERIFY(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(label->textInteractionFlags() & Qt::LinksAccessibleByMouse);
    // With this off, the label reports a click on a link instead of opening the address itself,
    // which leaves the opening to the card.
    QVERIFY(!label->openExternalLinks());
}

void TestNoticeLists::tradeCardLinkOpensTheBrowser()
{
    BrowserStandIn browser;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &browser, "openUrl");
    const auto restore = qScopeGuard([] { QDesktopServices::unsetUrlHandler(QStringLiteral("https")); });
    PushMessage push;
    push.loadMap(noticeMap("t", 100, "INQ_S_001", "2018-03-05 09:07:00", {},
        QStringLiteral("https://127.0.0.1:9/order/A1?tab=2 订单已发货")));
    DealMsgItemWidget card(push);
    card.show();
    // The click needs real geometry: until the window is exposed, the label's size and position
    // are not settled.
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    auto* label = card.findChild<QLabel*>("labelContent");
    // The address starts the first line.
    const QPoint onTheLink(label->contentsRect().left() + 8,
        label->contentsRect().top() + (label->contentsRect().height() - label->heightForWidth(label->width())) / 2
            + label->fontMetrics().height() / 2);
    // The point lies eight pixels in from the left, on the first line. The text is taken as
    // vertically centred, so the line's middle is half the spare height plus half a line below the
    // top.
    QTest::mouseClick(label, Qt::LeftButton, {}, onTheLink);
    QTRY_COMPARE(browser.opened.size(), 1);
    QCOMPARE(browser.opened.first(), QUrl(QStringLiteral("https://127.0.0.1:9/order/A1?tab=2")));
}

void TestNoticeLists::tradeCardShowsThePartysPhone_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QVariantMap>("params");
    QTest::addColumn<QString>("uid");
    QTest::newRow("buyer by number") << "pushButtonBuyer" << QVariantMap { { "buyerUserId", 1003 } } << "1003";
    // A member id is text and must reach the service unchanged; reading it as a number would lose
    // it.
    QTest::newRow("buyer by member id") << "pushButtonBuyer" << QVariantMap { { "buyerUserId", "bu1003a213" } }
                                        << "bu1003a213";
    QTest::newRow("seller by number") << "pushButtonSeller" << QVariantMap { { "sellerUserId", 1003 } } << "1003";
}

void TestNoticeLists::tradeCardShowsThePartysPhone()
{
    // This local name hides the helper button(), which is why the helper is called with a leading
    // :: further down.
    QFETCH(QString, button);
    QFETCH(QVariantMap, params);
    QFETCH(QString, uid);
    m_server.setReply("/ctx/tks2/oum117", ok(QVariantMap { { "telephone", "13800001003" } }));
    // Added to each row, so the buyer and seller cases run with the same room.
    params.insert("roomId", "r1");
    PushMessage push;
    // The notice code decides which party's button the card shows: the buyer's for the first code,
    // the seller's for the second.
    push.loadMap(noticeMap("t", 100, button == "pushButtonBuyer" ? "INQ_S_001" : "INQ_D_001",
        "2018-03-05 09:07:00", params));
    // The card sits in a window away from the screen's corner.
    QWidget window;
    window.setGeometry(400, 300, 800, 600);
    // Allocated on the heap because the layout makes it a child of the window, which then deletes
    // it.
    auto* card = new DealMsgItemWidget(push);
    (new QVBoxLayout(&window))->addWidget(card);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QRect placed;
    QString phone;
    int turns = 0;
    QTimer poll;
    poll.setInterval(20);
    // The phone dialog blocks the click that opened it, so its contents are read from a timer that
    // keeps running inside the dialog's own loop.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<PhoneDlg*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Taken on each tick, since the dialog has to be measured before it is closed.
        placed = dialog->frameGeometry();
        phone = dialog->labelPhone->text();
        // While the placeholder is shown the number is still being fetched. The wait ends after
        // 1500 ticks of 20 ms, about 30 seconds; the dialog is then closed and the comparison of
        // the number fails instead of the test hanging.
        if (phone == QStringLiteral("正在获取手机号...") && ++turns < 1500)
            return;
        dialog->close();
    });
    // Started before the click, which does not return until the dialog has been closed.
    poll.start();
    ::button(card, button.toLatin1().constData())->click();
    QCOMPARE(phone, QStringLiteral("13800001003"));
    // Compared as text, so number and member id can share one check.
    QCOMPARE(m_server.lastRequest("/ctx/tks2/oum117").map().value("param").toMap().value("uid").toString(), uid);
    // Over the window it was opened from, as the card's other dialogs are.
    QVERIFY2(window.frameGeometry().contains(placed.center()),
        qPrintable(QStringLiteral("%1,%2").arg(placed.x()).arg(placed.y())));
}

void TestNoticeLists::tradeListAddsNewestFirst()
{
    store(noticeMap("t1", 100, "INQ_S_001", serverTimeText(1)));
    store(noticeMap("t2", 100, "INQ_S_001", serverTimeText(0)));
    DealMsgView view;
    view.loadMessages();
    // Dated two days back yet expected on top: new arrivals go first in this list whatever their
    // own time, and there are no day groups.
    arrive(noticeMap("t3", 100, "INQ_S_001", serverTimeText(2)));
    // Carries a trade code but another notice type. The type decides, so it must not appear.
    arrive(noticeMap("other", 300, "INQ_S_001", serverTimeText(0)));
    QStringList order;
    for (int i = 0; i < view.list()->count(); ++i)
        order << qobject_cast<DealMsgItemWidget*>(view.list()->itemWidget(view.list()->item(i)))->pushMessage().seq;
    QCOMPARE(order, (QStringList { "t3", "t2", "t1" }));
    // Nothing is written for trade reminders.
    QVERIFY(!flag("t3", "Readed").isValid());
}

void TestNoticeLists::silentNoticesInNoList()
{
    // Code 8006 makes an announcement under type 200; under type 400 it must not appear anywhere.
    const PushMessage silent = store(noticeMap("q", 400, "8006", serverTimeText(0)));
    SystemMsgView system;
    BusiGroupMsgView group;
    HCTMsgView brand;
    DFTMsgView payment;
    DealMsgView trade;
    // Tries both ways into a list, loading from the store and receiving a push, since each has to
    // filter on its own.
    for (NoticeTreeView* view : std::initializer_list<NoticeTreeView*> { &system, &group, &brand, &payment }) {
        view->loadMessages();
        view->on_PushMessage(silent);
        QVERIFY(view->items().isEmpty());
    }
    // The trade list is no tree view and cannot join the loop, so its push path is tried here.
    trade.on_PushMessage(silent);
    QVERIFY(trade.items().isEmpty());
    QVERIFY(!flag("q", "Readed").isValid());
}

// Each row gives a kind and the shape of its key for id 25. Pictures get ten digits after the id,
// and business and message pictures four more, so the pattern is matched and not a fixed text. An
// unknown kind gives an empty key.
void TestNoticeLists::storageKeys_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("user") << 0 << "^logo/user/25_logo$";
    QTest::newRow("organisation") << 1 << "^logo/organ/25_logo$";
    QTest::newRow("alliance") << 2 << "^logo/union/25_logo$";
    QTest::newRow("organisation picture") << 3 << "^organ/25_\\d{10}$";
    QTest::newRow("business picture") << 4 << "^business/25_\\d{10}_\\d{4}$";
    QTest::newRow("message picture") << 5 << "^message/25_\\d{10}_\\d{4}$";
    QTest::newRow("car logo") << 6 << "^logo/carlogo/25\\.png$";
    QTest::newRow("unknown") << 9 << "^$";
}

void TestNoticeLists::storageKeys()
{
    QFETCH(int, kind);
    QFETCH(QString, pattern);
    QVERIFY2(QRegularExpression(pattern).match(ossObjectKey(kind, 25)).hasMatch(), qPrintable(ossObjectKey(kind, 25)));
}

void TestNoticeLists::iconFilesStayInTheAvatarFolder()
{
    // The folder is built from the test's home and the phone number set in initTestCase.
    const QString folder = QDir::cleanPath(m_home.path()) + "/rec/files/13800001001/avatar/";
    QCOMPARE(avatarFilePath(4, 25), folder + "avatar_organize_25@100h_100w.png");
    // Types 1 and 4 both stand for an organisation here and share one file.
    QCOMPARE(avatarFilePath(4, 25), avatarFilePath(1, 25));
    QCOMPARE(avatarFilePath(3, 7), folder + "avatar_union_7@100h_100w.png");
    QCOMPARE(avatarFilePath(0, 7), folder + "avatar_user_7@100h_100w.png");

    // Two keys drawn in one second differ (four digits each, twenty draws).
    QSet<QString> digits;
    for (int i = 0; i < 20; ++i)
        digits << randomDigits(4);
    QVERIFY(digits.size() > 1);
    // Exactly four digits, so small numbers have to keep their leading zeros.
    QVERIFY(QRegularExpression("^\\d{4}$").match(randomDigits(4)).hasMatch());

    PushMessage push;
    // For an icon of this form the local file name is made from the seq, so a seq with path parts
    // must still give a file directly in the avatar folder.
    push.loadMap({ { "seq", "../../../etc/x" }, { "icon", "URL_files/pic.png" } });
    const QString local = requestNoticeIcon(push);
    QVERIFY(!local.isEmpty());
    QVERIFY2(local.startsWith(folder) && !local.mid(folder.size()).contains('/'), qPrintable(local));
    // Nothing usable as a file name is left of this seq, so no path is returned.
    push.loadMap({ { "seq", "../.." }, { "icon", "URL_files/pic.png" } });
    QVERIFY(requestNoticeIcon(push).isEmpty());
    // An organisation icon goes by the id after the prefix. The result is the same file as
    // avatarFilePath(4, 25), and the seq plays no part.
    push.loadMap({ { "seq", "n1" }, { "icon", "ORG_25" } });
    QCOMPARE(requestNoticeIcon(push), folder + "avatar_organize_25@100h_100w.png");
    // An unknown prefix gives no path.
    push.loadMap({ { "seq", "n1" }, { "icon", "XYZ_25" } });
    QVERIFY(requestNoticeIcon(push).isEmpty());
}

// Group type 0 has buyers and sellers and asks for a role; type 1 is the stock-transfer group,
// which this member may not join. A sentRole of 2 stands for seller, and 0 means that no join
// request may be sent.
void TestNoticeLists::invitationThroughTheGroupDialog_data()
{
    QTest::addColumn<int>("groupType");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<int>("sentRole"); // 0: no answer sent
    QTest::addColumn<QString>("success");
    QTest::addColumn<QString>("prompt");
    QTest::newRow("seller of a buyer-and-seller group") << 0 << true << 2 << "加入标题inv成功！" << "";
    QTest::newRow("dialog closed") << 0 << false << 0 << "" << "";
    QTest::newRow("stock-transfer group, not certified")
        << 1 << true << 0 << "" << "您还未认证为联盟版会员，无法加入该群。";
}

// Opens the invitation from the card's detail button and acts inside the dialog, then checks one
// of three ends: joined with the chosen role, closed without an answer, or turned away with a
// prompt.
void TestNoticeLists::invitationThroughTheGroupDialog()
{
    QFETCH(int, groupType);
    QFETCH(bool, accept);
    QFETCH(int, sentRole);
    QFETCH(QString, success);
    QFETCH(QString, prompt);
    PushMessageHandler::instance()->setDialogs(PushMessageHandler::programDialogs());
    m_server.setReply("/ctx/tks2/gis001",
        ok({ { "grpInfo", QVariantMap { { "id", 31 }, { "grpName", "华东配件群" }, { "type", groupType } } } }));
    m_server.setReply("/ctx/tks2/grpagree006", ok({ { "grpAgreements", QVariantList {} } }));
    m_server.setReply("/ctx/tks2/gis016", ok({ { "status", 1 } }));
    BusiGroupMsgView view;
    // With this grade the dialog is used and the group is looked up first, unlike in the test of
    // the card's own agree button.
    arriveInvitation("20");
    auto* card = cardOf<BusiGroupMsgItemWidget>(view, "inv");
    QVERIFY(card);

    // The join page: who invites, the group's yellow page, the role row for
    // a group with buyers and sellers.
    QString invitedBy;
    QString groupName;
    // Starts as true so that a dialog the driver did not get to act on cannot pass the later
    // check.
    bool okBeforeRole = true;
    // The page is ready when the group has loaded. For type 0 that shows in the role row, as OK is
    // still disabled; for the other type it shows in OK becoming enabled.
    DialogDriver<BusiGroupDlg> dialog(
        [groupType](BusiGroupDlg* shown) {
            return groupType == 0 ? shown->widgetRole->isVisibleTo(shown) : shown->pushButtonOk->isEnabled();
        },
        [&](BusiGroupDlg* shown) {
            invitedBy = shown->labelTitle->text();
            groupName = shown->getGroupInfo().grpName;
            // Read before the seller is chosen: OK must stay disabled until a role is picked.
            okBeforeRole = shown->pushButtonOk->isEnabled();
            if (groupType == 0)
                shown->radioButtonSeller->click();
            if (accept)
                shown->pushButtonOk->click();
            else
                shown->reject();
        });
    QStringList promptTexts;
    bool certifyShown = true;
    // Needs nothing loaded, so it acts as soon as the prompt is visible. It is created in each
    // row, which lets the last checks show that no prompt came up where none was expected.
    DialogDriver<JoinBusiGroupDlg> joinPrompt([](JoinBusiGroupDlg*) { return true; },
        [&](JoinBusiGroupDlg* shown) {
            for (QLabel* label : shown->findChildren<QLabel*>())
                promptTexts << label->text();
            certifyShown = shown->pushButtonCertificate->isVisibleTo(shown);
            shown->accept();
        });
    MessageBoxWatcher boxes;
    button(card, "pushButtonDetail")->click();
    // Checked without waiting: the click returns when the dialog has been closed, so the driver
    // has acted by now.
    QCOMPARE(dialog.acted, 1);
    // Made of the notice's title, a dash and the name of the inviting organisation.
    QCOMPARE(invitedBy, QStringLiteral("标题inv-申城汽配 邀请你加入该群"));
    QCOMPARE(groupName, QStringLiteral("华东配件群"));
    QCOMPARE(m_server.lastRequest("/ctx/tks2/gis001").map().value("param").toMap().value("grpId").toInt(), 31);
    if (groupType == 0)
        QVERIFY(!okBeforeRole);

    if (sentRole) {
        QCOMPARE(joinAsked(m_server), (QList<int> { 31, 3, 4, 5, sentRole }));
        // The whole list is compared, so a second message box would fail the test.
        QTRY_COMPARE_WITH_TIMEOUT(boxes.texts, QStringList { success }, 20000);
        QTRY_COMPARE_WITH_TIMEOUT(button(card, "pushButtonAgree")->text(), QStringLiteral("已同意"), 20000);
        QVERIFY(!button(card, "pushButtonAgree")->isEnabled());
        QCOMPARE(flag("inv", "Handled").toBool(), true);
    }
    if (!prompt.isEmpty()) {
        // The prompt carries the notice's title and the tip, without the
        // certify button (that only goes with a success).
        QTRY_COMPARE_WITH_TIMEOUT(joinPrompt.acted, 1, 20000);
        QVERIFY(promptTexts.contains(prompt));
        QVERIFY(promptTexts.contains(QStringLiteral("标题inv")));
        QVERIFY(!certifyShown);
    }
    // Anything still on its way arrives here, before the checks that nothing was sent or shown.
    cleanup();
    if (!sentRole) {
        QCOMPARE(m_server.requestCount("/ctx/tks2/gis016"), 0);
        QVERIFY(boxes.texts.isEmpty());
        QCOMPARE(button(card, "pushButtonAgree")->text(), QStringLiteral("同意"));
        QVERIFY(!flag("inv", "Handled").toBool());
    }
    if (prompt.isEmpty())
        QCOMPARE(joinPrompt.acted, 0);
    QVERIFY(!dialog.gaveUp);
}

// Opens the same agreement notice twice: the first time to accept it, the second time to see that
// it is read-only and sends nothing more.
void TestNoticeLists::agreementThroughTheGroupDialog()
{
    PushMessageHandler::instance()->setDialogs(PushMessageHandler::programDialogs());
    // The status reply names agreement 41. The dialog must then ask for that agreement, which the
    // checks on the request's grpId and id confirm.
    m_server.setReply("/ctx/tks2/gis017", ok({ { "agreement", 0 }, { "id", 41 } }));
    m_server.setReply("/ctx/tks2/grpagree003",
        ok({ { "grpAgreement", QVariantMap { { "title", "成员协议" }, { "content", "<p>第一条 诚信经营</p>" } } } }));
    m_server.setReply("/ctx/tks2/grpagree007", ok());
    BusiGroupMsgView view;
    arrive(noticeMap("agr", 200, "8001", serverTimeText(0), { { "grpId", 31 } }));
    auto* card = cardOf<BusiGroupMsgItemWidget>(view, "agr");
    QVERIFY(card);

    // The agreement the status names, shown on its own page; OK joins.
    struct Seen
    {
        int page = -1;
        QString title;
        QString text;
        QString ok;
        bool okEnabled = false;
    };
    // Takes the page's state in one go while the dialog is open; the test compares it after the
    // dialog has been closed.
    const auto record = [](BusiGroupDlg* shown) {
        return Seen { shown->stackedWidget->currentIndex(), shown->labelAgreementTitle->text(),
            shown->frameAgreementContent->toPlainText(), shown->pushButtonOk->text(),
            shown->pushButtonOk->isEnabled() };
    };
    // The title stays empty until the agreement has loaded, so a filled title marks the page as
    // ready.
    const auto loaded = [](BusiGroupDlg* shown) { return !shown->labelAgreementTitle->text().isEmpty(); };
    Seen first;
    auto accepting = std::make_unique<DialogDriver<BusiGroupDlg>>(loaded, [&](BusiGroupDlg* shown) {
        first = record(shown);
        shown->pushButtonOk->click();
    });
    button(card, "pushButtonDetail")->click();
    QTRY_COMPARE_WITH_TIMEOUT(accepting->acted, 1, 20000);
    // Page 1 of the dialog is the agreement; the announcement test expects page 2.
    QCOMPARE(first.page, 1);
    QCOMPARE(first.title, QStringLiteral("成员协议"));
    QVERIFY(first.text.contains(QStringLiteral("第一条 诚信经营")));
    QCOMPARE(first.ok, QStringLiteral("同意"));
    QVERIFY(first.okEnabled);
    const QVariantMap asked = m_server.lastRequest("/ctx/tks2/grpagree003").map().value("param").toMap();
    QCOMPARE(asked.value("grpId").toInt(), 31);
    QCOMPARE(asked.value("id").toInt(), 41);
    // The notice is marked after the dialog has closed, when the acceptance has gone through, so
    // this has to wait.
    QTRY_COMPARE_WITH_TIMEOUT(flag("agr", "Handled").toBool(), true, 20000);
    QCOMPARE(m_server.requestCount("/ctx/tks2/grpagree007"), 1);
    QCOMPARE(m_server.lastRequest("/ctx/tks2/grpagree007").map().value("param").toMap().value("grpId").toInt(), 31);

    // Handled: read-only, nothing more to accept.
    Seen again;
    // The first driver's timer stopped when it acted, so this one alone handles the second dialog.
    auto closing = std::make_unique<DialogDriver<BusiGroupDlg>>(loaded, [&](BusiGroupDlg* shown) {
        again = record(shown);
        shown->reject();
    });
    button(card, "pushButtonDetail")->click();
    QTRY_COMPARE_WITH_TIMEOUT(closing->acted, 1, 20000);
    QCOMPARE(again.ok, QStringLiteral("已同意"));
    QVERIFY(!again.okEnabled);
    QVERIFY(again.text.contains(QStringLiteral("第一条")));
    cleanup();
    // Still the one acceptance from the first round: opening a handled agreement sends none.
    QCOMPARE(m_server.requestCount("/ctx/tks2/grpagree007"), 1);
    QVERIFY(visibleDialogs<BusiGroupDlg>().isEmpty());
}

void TestNoticeLists::announcementThroughTheGroupDialog()
{
    PushMessageHandler::instance()->setDialogs(PushMessageHandler::programDialogs());
    m_server.setReply("/ctx/tks2/grpad307",
        ok({ { "grpAd", QVariantMap { { "title", "停业通知" }, { "content", "<p>五一放假三天</p>" } } } }));
    BusiGroupMsgView view;
    // The notice's noticeId is what the service later receives as id, 9 here.
    arrive(noticeMap("ad", 200, "8006", serverTimeText(0), { { "grpId", 31 }, { "noticeId", 9 } }));
    auto* card = cardOf<BusiGroupMsgItemWidget>(view, "ad");
    QVERIFY(card && card->hasUnreadMark());

    // Read at once; the announcement shows once it has loaded. A second
    // click while it loads asks for nothing more.
    button(card, "pushButtonDetail")->click();
    button(card, "pushButtonDetail")->click();
    QVERIFY(!card->hasUnreadMark());
    QCOMPARE(flag("ad", "Readed").toBool(), true);
    // This dialog does not hold up the click that opened it, so the test can look it up and act on
    // it without a driver.
    QTRY_COMPARE_WITH_TIMEOUT(visibleDialogs<BusiGroupDlg>().size(), 1, 20000);
    // Waits for the workers and delivers their results before counting again; a second dialog
    // caused by the second click would have appeared by then.
    QTRY_COMPARE_WITH_TIMEOUT(QThreadPool::globalInstance()->activeThreadCount(), 0, 20000);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(visibleDialogs<BusiGroupDlg>().size(), 1);
    QCOMPARE(m_server.requestCount("/ctx/tks2/grpad307"), 1);
    BusiGroupDlg* shown = visibleDialogs<BusiGroupDlg>().first();
    QVERIFY(shown->isModal());
    QCOMPARE(shown->stackedWidget->currentIndex(), 2);
    QCOMPARE(shown->labelAnnouncementTitle->text(), QStringLiteral("停业通知"));
    QVERIFY(shown->frameAnnouncementContent->toPlainText().contains(QStringLiteral("五一放假三天")));
    QCOMPARE(shown->pushButtonOk->text(), QStringLiteral("关闭"));
    const QVariantMap asked = m_server.lastRequest("/ctx/tks2/grpad307").map().value("param").toMap();
    QCOMPARE(asked.value("id").toInt(), 9);
    QCOMPARE(asked.value("grpId").toInt(), 31);
    // Turns null when the dialog is deleted, which shows that closing destroys it and does not
    // merely hide it.
    QPointer<BusiGroupDlg> closed(shown);
    shown->pushButtonOk->click();
    QTRY_VERIFY_WITH_TIMEOUT(!closed, 20000);

    // An announcement that cannot be loaded shows nothing, and leaves nothing behind.
    m_server.setReply("/ctx/tks2/grpad307", failed());
    button(card, "pushButtonDetail")->click();
    // Two in total: the one from the successful load and the one from this click.
    QVERIFY(m_server.waitForRequests("/ctx/tks2/grpad307", 2, 20000));
    cleanup();
    QVERIFY(visibleDialogs<BusiGroupDlg>().isEmpty());
    // Unlike visibleDialogs, this also finds hidden dialogs, so one that was created for the
    // failed load and not deleted is noticed.
    const auto anyGroupDialog = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::any_of(windows.cbegin(), windows.cend(),
            [](QWidget* window) { return qobject_cast<BusiGroupDlg*>(window) != nullptr; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(!anyGroupDialog(), 20000);
}

// The cards and dialogs are widgets, so this test needs a full QApplication, unlike the record
// tests, which run without a GUI.
QTEST_MAIN(TestNoticeLists)
#include "tst_noticelists.moc"

