// The chat graphics view: loading never shows a message twice, the type and
// day filters, transfer events driving file state and send status, voice
// playback states and selection.
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "CHVChatViewItemTalk.h"
#include "CHVChatViewScene.h"
#include "ChatViewFixture.h"
#include "HVFileInfo.h"
#include "HVOssEvent.h"
#include "HVOssInterface.h"
#include "HVUser.h"
#include "TestHome.h"

using namespace chatfixture;

namespace {

constexpr auto kRoom = "jzt_1_viewroom";

QString room()
{
    return QString::fromLatin1(kRoom);
}

// Ten messages over two days: t1..t6 text, f1 file, i1 image, q1 quote, v1 voice.
void seedRoom()
{
    addSession(room());
    const struct
    {
        const char* id;
        int type;
        qint64 secs;
    } seed[] = {
        { "t1", 2, kDay - 100 },
        { "t2", 2, kDay },
        { "f1", 6, kDay + 10 },
        { "i1", 5, kDay + 20 },
        { "t3", 2, kDay + 30 },
        { "q1", 9, kDay + 40 },
        { "v1", 7, kDay + 50 },
        { "t4", 2, kDay + 86399 },
        { "t5", 2, kDay + 86400 },
        { "t6", 2, kDay + 90000 },
    };
    for (const auto& s : seed)
        addMessage(makeMessage(room(), QString::fromLatin1(s.id), s.type, s.secs));
    ChatMessage(*ctx()->GetHVMessage(room(), QStringLiteral("t3"))).setText(QStringLiteral("Brake pads"));
    ChatMessage(*ctx()->GetHVMessage(room(), QStringLiteral("t4"))).setText(QStringLiteral("brake discs"));
    ChatMessage(*ctx()->GetHVMessage(room(), QStringLiteral("t6"))).setText(QStringLiteral("Brake hose"));
}

HVFileInfo transfer(const QString& messageId)
{
    HVFileInfo info;
    info.msg_id = messageId;
    return info;
}

// Lines "id@ms" (milliseconds after kDay's start).
QList<QPair<QString, qint64>> lines(const QString& text)
{
    QList<QPair<QString, qint64>> result;
    for (const QString& line : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        result << qMakePair(line.section(QLatin1Char('@'), 0, 0), line.section(QLatin1Char('@'), 1).toLongLong());
    return result;
}

// Its layout settled at once, as 100 ms after the first resize, and kept
// where she scrolls to.
class SettledView final : public CTKSGraphicsView
{
public:
    using CTKSGraphicsView::on_timeout;
};

// Shows the room's view as a user opens it: at its newest page, laid out.
bool openAtTheNewestPage(SettledView& view, const QString& id)
{
    configure(view, id);
    view.resize(400, 300);
    view.show();
    if (!QTest::qWaitForWindowExposed(&view))
        return false;
    view.loadMessages(id, 17);
    view.on_timeout();
    view.setscrollmax(false);
    return true;
}

} // namespace

class TestChatGraphicsView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void loading_data();
    void loading();
    void addingAgainChangesNothing();
    void linesTakeTheirPlace_data();
    void linesTakeTheirPlace();
    void pagesOfTheStore();
    void sessionObjectLoadsWhole();
    void longConversationBuildsBubblesInView();
    void aLongRoomOpensAtItsNewestPage();
    void theNewestPageReachesPastLinesWithoutBubbles();
    void transferEvents_data();
    void transferEvents();
    void transferQueueReachesTheView();
    void voicePlayback();
    void selection();
    void unreadMarks();

private:
    TestHome m_home;
};

void TestChatGraphicsView::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    ctx()->GetMySelf()->setID(QStringLiteral("1001"));
    seedRoom();
}

void TestChatGraphicsView::loading_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<int>("filter");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("expected");

    const QStringList all { "t1", "t2", "f1", "i1", "t3", "q1", "v1", "t4", "t5", "t6" };
    QTest::newRow("all") << "all" << 17 << 0 << all;
    QTest::newRow("all files") << "all" << 6 << 0 << QStringList { "f1" };
    QTest::newRow("last none") << "last" << 17 << 0 << QStringList();
    QTest::newRow("last three") << "last" << 17 << 3 << QStringList { "t4", "t5", "t6" };
    QTest::newRow("last texts beyond what there is") << "last" << 2 << 50
                                                     << QStringList { "t1", "t2", "t3", "t4", "t5", "t6" };
    // [midnight, next midnight): the first second is in, the next day's is out.
    QTest::newRow("one day") << "between" << 17 << 0
                             << QStringList { "t2", "f1", "i1", "t3", "q1", "v1", "t4" };
    QTest::newRow("one day, pictures") << "between" << 5 << 0 << QStringList { "i1" };
    QTest::newRow("search is case-sensitive, texts only") << "search" << 0 << 0 << QStringList { "t3", "t6" };
}

void TestChatGraphicsView::loading()
{
    QFETCH(QString, operation);
    QFETCH(int, filter);
    QFETCH(int, count);
    QFETCH(QStringList, expected);

    CTKSGraphicsView view;
    configure(view, room());
    int reported = -1;
    // Each operation runs twice: the second adds nothing, whatever it reports.
    for (int round = 0; round < 2; ++round) {
        if (operation == QLatin1String("all")) {
            view.loadMessages(room(), filter);
        } else if (operation == QLatin1String("last")) {
            view.loadMessages(room(), 99); // binds the session, adds nothing
            reported = view.loadLastMessages(count, filter);
        } else if (operation == QLatin1String("between")) {
            view.loadMessages(room(), 99);
            view.loadMessagesBetween(uint(kDay), uint(kDay + 86400), filter, &reported);
        } else {
            view.loadMessages(room(), 99);
            view.searchMessages(QStringLiteral("Brake"), &reported);
        }
        QCOMPARE(shownIds(view), expected);
        if (operation != QLatin1String("all"))
            QCOMPARE(reported, expected.size());
    }
}

void TestChatGraphicsView::addingAgainChangesNothing()
{
    CTKSGraphicsView view;
    configure(view, room());
    view.loadMessages(room(), 17);
    const int shown = view.getCount();
    HVMessage* t1 = ctx()->GetHVMessage(room(), QStringLiteral("t1"));
    ChatMessage(*t1).setText(QStringLiteral("edited"));
    view.addMessage(t1);
    view.addMessage(nullptr);
    QCOMPARE(view.getCount(), shown);

    // A hidden notice gets no bubble and no entry: showing it later still works.
    HVMessage notice = makeMessage(room(), QStringLiteral("n1"), 12, kDay + 99999);
    notice.setIsShow(false);
    HVMessage* stored = addMessage(notice);
    view.addMessage(stored);
    QCOMPARE(view.getCount(), shown);
    QVERIFY(!view.hasMessageItem(QStringLiteral("n1")));
    stored->setIsShow(true);
    view.addMessage(stored);
    QVERIFY(view.hasMessageItem(QStringLiteral("n1")));
    ctx()->GetHVMessage(room(), QStringLiteral("n1"))->setIsShow(false);

    view.clearMessages();
    QCOMPARE(view.getCount(), 0);
    QVERIFY(!view.hasMessageItem(QStringLiteral("t1")));
    view.addMessage(t1);
    QCOMPARE(shownIds(view), QStringList { "t1" });
}

void TestChatGraphicsView::linesTakeTheirPlace_data()
{
    // Lines the session holds when the view loads, lines that come while it
    // shows (each stored, then shown, as a message event does), and the
    // order shown. A burst of one millisecond keeps the order it came in;
    // its ids go against that order.
    QTest::addColumn<QString>("held");
    QTest::addColumn<QString>("coming");
    QTest::addColumn<QStringList>("expected");

    const QString burst = "k@200 c@200 j@200 a@200 i@200 b@200 h@200 d@200 g@200 e@200 f@200";
    const QStringList burstIds { "k", "c", "j", "a", "i", "b", "h", "d", "g", "e", "f" };
    QTest::newRow("held when the chat opens")
        << "old@100 " + burst + " new@300" << QString() << QStringList { "old" } + burstIds + QStringList { "new" };
    QTest::newRow("live") << "old@100" << burst << QStringList { "old" } + burstIds;
    QTest::newRow("from history, between lines shown")
        << "old@100 new@300" << burst << QStringList { "old" } + burstIds + QStringList { "new" };
    QTest::newRow("from history, in a millisecond shown")
        << "old@200 new@300"
        << "y@200 x@200 z@100" << QStringList { "z", "old", "y", "x", "new" };
    QTest::newRow("from history, older than every line") << "old@200 new@300"
                                                         << "y@50 x@50" << QStringList { "y", "x", "old", "new" };
}

void TestChatGraphicsView::linesTakeTheirPlace()
{
    QFETCH(QString, held);
    QFETCH(QString, coming);
    QFETCH(QStringList, expected);

    const QString id = QStringLiteral("jzt_1_place_") + QString::fromLatin1(QTest::currentDataTag()).replace(' ', '_');
    addSession(id);
    auto store = [&id](const QPair<QString, qint64>& line) {
        HVMessage m = makeMessage(id, line.first, 2, kDay);
        m.setTime(quint64(kDay) * 1000 + quint64(line.second));
        return addMessage(m);
    };
    for (const auto& line : lines(held))
        store(line);
    CTKSGraphicsView view;
    configure(view, id);
    view.loadMessages(id, 17);
    for (const auto& line : lines(coming))
        view.addMessage(store(line));
    QCOMPARE(shownIds(view), expected);
}

void TestChatGraphicsView::pagesOfTheStore()
{
    const QString id = QStringLiteral("jzt_1_pages");
    addSession(id);
    for (int i = 0; i < 120; ++i)
        addMessage(makeMessage(id, QStringLiteral("p%1").arg(i, 3, 10, QLatin1Char('0')), 2, kDay + i));

    CTKSGraphicsView view;
    configure(view, id);
    view.loadMessages(id, 99);
    QCOMPARE(view.lastPageStart(), 70);
    QCOMPARE(view.nextPageStart(), 70); // no page after the last
    QCOMPARE(view.previousPageStart(), 20);
    QCOMPARE(view.previousPageStart(), 0);
    QCOMPARE(view.previousPageStart(), 0);
    QCOMPARE(view.nextPageStart(), 50);

    view.loadPage(100, 17);
    const QStringList shown = shownIds(view);
    QCOMPARE(shown.size(), 20);
    QCOMPARE(shown.first(), QStringLiteral("p100"));
    QCOMPARE(shown.last(), QStringLiteral("p119"));
    view.loadPage(120, 17);
    QCOMPARE(view.getCount(), 20);
}

void TestChatGraphicsView::sessionObjectLoadsWhole()
{
    // A session the store does not hold, as the history window has.
    HVSession outside;
    outside.setID(QStringLiteral("jzt_1_outside"));
    for (int i = 0; i < 60; ++i)
        outside.addMessage(makeMessage(outside.getID(), QStringLiteral("o%1").arg(i), 2, kDay + i));
    CTKSGraphicsView view;
    view.configure(new CHVChatViewConfiguration(CHVChatViewMode_History, 1000, new MyChatViewModelAccess(&outside), 5));
    view.setSession(&outside);
    QCOMPARE(view.getCurSession(), &outside);
    view.loadPage(55, 17);
    QCOMPARE(view.getCount(), 60);
    QVERIFY(view.findMessage(QStringLiteral("o59")));
}

void TestChatGraphicsView::longConversationBuildsBubblesInView()
{
    // Far more messages than the screen holds: bubbles are built as their
    // rows come into view, and whatever names a message still reaches it.
    HVSession outside;
    outside.setID(QStringLiteral("jzt_1_long"));
    for (int i = 0; i < 400; ++i)
        outside.addMessage(makeMessage(outside.getID(), QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')), 2, kDay + i));
    HVMessage hidden = makeMessage(outside.getID(), QStringLiteral("hidden"), 12, kDay + 200);
    hidden.setIsShow(false);
    outside.addMessage(hidden);

    CTKSGraphicsView view;
    view.configure(new CHVChatViewConfiguration(CHVChatViewMode_Normal, 0, new MyChatViewModelAccess(&outside), 1));
    view.setSession(&outside);
    view.resize(400, 300);
    view.loadPage(0, 17);
    CHVChatViewScene* scene = view.getScene();
    QCOMPARE(view.getCount(), 400);
    QVERIFY(view.hasMessageItem(QStringLiteral("L000")));
    QVERIFY(!view.hasMessageItem(QStringLiteral("hidden")));
    QVERIFY(scene->getBuiltItems().isEmpty());

    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QScrollBar* bar = view.verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
    const QList<QGraphicsItem*> built = scene->getBuiltItems();
    QVERIFY2(built.size() < 60, qPrintable(QString::number(built.size())));
    auto* newest = static_cast<CHVChatViewItem*>(built.last());
    QCOMPARE(newest->getMsgID(), QStringLiteral("L399"));
    QCOMPARE(view.scene()->itemAt(newest->rect().center(), QTransform()), newest);

    // Multi-select mode reaches bubbles built after it began.
    view.setAllCanSelected(true, true);
    auto* oldest = dynamic_cast<CHVChatViewItemTalk*>(view.messageItem(QStringLiteral("L000")));
    QVERIFY(oldest);
    QCOMPARE(oldest->getMsgID(), QStringLiteral("L000"));
    QVERIFY(oldest->getCanSelected());
    oldest->toggleChecked();
    QCOMPARE(view.getSelectedMsgIds(), QStringList { "L000" });

    // Messages gone from the session before their bubbles were built leave
    // the view instead of a gap.
    const int bubbles = scene->getBuiltItems().size();
    outside.clearMessages();
    QVERIFY(!view.messageItem(QStringLiteral("L100")));
    QVERIFY(!view.hasMessageItem(QStringLiteral("L100")));
    scene->getItems();
    view.updateItems();
    QCOMPARE(view.getCount(), bubbles);
    QVERIFY(view.hasMessageItem(QStringLiteral("L000")));
}

void TestChatGraphicsView::aLongRoomOpensAtItsNewestPage()
{
    // More lines than a page: the newest page shows at once, in order, the
    // oldest millisecond of it whole; older lines come a page at a time as
    // she scrolls up to them, above what she reads, in the select mode she
    // is in and with the mark of a gap among them.
    const QString id = QStringLiteral("jzt_1_paged");
    addSession(id);
    constexpr int kPage = CTKSGraphicsView::kShownPage;
    constexpr int kLines = 3 * kPage + kPage / 2;
    constexpr int kBurst = kLines - kPage - 10;
    const auto key = [](int i) { return QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')); };
    // Twenty lines share a millisecond: the newest page's last row is
    // inside it.
    const auto secs = [](int i) { return kDay + (i >= kBurst && i <= kBurst + 20 ? kBurst : i); };
    QStringList all;
    for (int i = 0; i < kLines; ++i) {
        addMessage(makeMessage(id, key(i), 2, secs(i)));
        all << key(i);
    }

    SettledView view;
    QVERIFY(openAtTheNewestPage(view, id));
    const qint64 gapEnd = secs(60) * 1000;
    view.showGapMarks({ qMakePair(secs(50) * 1000, gapEnd) });
    QCOMPARE(shownIds(view), all.mid(kBurst));
    QVERIFY(view.hasEarlierLines());
    QCOMPARE(view.gapMarkCount(), 0);
    QScrollBar* bar = view.verticalScrollBar();
    QTRY_VERIFY(bar->maximum() > 0 && bar->value() == bar->maximum());
    view.setAllCanSelected(true, true);

    // A history line older than those shown waits for its page.
    HVMessage late = makeMessage(id, QStringLiteral("late"), 2, secs(100));
    late.setTime(late.getTime() + 500);
    view.addMessage(addMessage(late));
    QVERIFY(!view.hasMessageItem(QStringLiteral("late")));

    for (int page = 0; view.hasEarlierLines(); ++page) {
        QVERIFY(page < 5);
        const int count = view.getCount();
        bar->setValue(0);
        // The line she reads at the top of the screen, before its page comes.
        auto* read = dynamic_cast<CHVChatViewItem*>(view.itemAt(QPoint(view.viewport()->width() / 2, 2)));
        QVERIFY(read);
        const int readAt = view.mapFromScene(read->sceneBoundingRect().topLeft()).y();
        QTRY_VERIFY(view.getCount() > count);
        QCOMPARE(view.mapFromScene(read->sceneBoundingRect().topLeft()).y(), readAt);
    }
    bar->setValue(0);
    QCoreApplication::processEvents();
    QStringList expected = all;
    expected.insert(101, QStringLiteral("late"));
    expected.insert(51, QStringLiteral("%1_gap_%2").arg(id).arg(gapEnd));
    QCOMPARE(shownIds(view), expected);
    QCOMPARE(view.gapMarkCount(), 1);
    auto* oldest = dynamic_cast<CHVChatViewItemTalk*>(view.messageItem(key(0)));
    QVERIFY(oldest && oldest->getCanSelected());
}

void TestChatGraphicsView::theNewestPageReachesPastLinesWithoutBubbles()
{
    // Two lines in three have no bubble: the newest page's rows reach three
    // times as far back as a page of lines, past lines of one millisecond
    // that keep the order they came in, and the rest come as she scrolls.
    const QString id = QStringLiteral("jzt_1_sparse");
    HVSession* session = addSession(id);
    constexpr int kPage = CTKSGraphicsView::kShownPage;
    constexpr int kLines = 4 * kPage;
    const auto key = [](int i) { return QStringLiteral("S%1").arg(i, 4, 10, QLatin1Char('0')); };
    const auto secs = [](int i) { return kDay + (i >= 2 * kPage - 10 && i <= 2 * kPage + 10 ? 2 * kPage : i); };
    QStringList bubbles;
    for (int i = kLines - 1; i >= 0; --i) {
        // Newest first, as a history page comes: one millisecond keeps this order.
        const bool bubble = i % 3 == 0;
        addMessage(makeMessage(id, key(i), bubble ? 2 : 3, secs(i)));
    }
    QCOMPARE(session->getMsgList().size(), kLines);
    QStringList burst;
    for (int i = 2 * kPage + 10; i >= 2 * kPage - 10; --i)
        if (i % 3 == 0)
            burst << key(i);
    for (int i = 0; i < kLines; ++i) {
        if (i == 2 * kPage - 10)
            bubbles << burst;
        else if (i % 3 == 0 && (i < 2 * kPage - 10 || i > 2 * kPage + 10))
            bubbles << key(i);
    }

    SettledView view;
    QVERIFY(openAtTheNewestPage(view, id));
    QCOMPARE(shownIds(view), bubbles.mid(bubbles.size() - kPage));
    QVERIFY(view.hasEarlierLines());
    QScrollBar* bar = view.verticalScrollBar();
    for (int page = 0; view.hasEarlierLines(); ++page) {
        QVERIFY(page < 3);
        const int count = view.getCount();
        bar->setValue(0);
        QTRY_VERIFY(view.getCount() > count);
    }
    QCOMPARE(shownIds(view), bubbles);
}

void TestChatGraphicsView::transferEvents_data()
{
    QTest::addColumn<QString>("event");
    QTest::addColumn<QString>("messageId");
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("fileState");
    QTest::addColumn<int>("sendStatus");
    QTest::addColumn<uint>("progress");

    // The message starts sending (0), file state 4 (uploading), progress 0.
    QTest::newRow("upload progress") << "up%" << "f1" << 40u << 4 << 0 << 40u;
    QTest::newRow("download progress") << "down%" << "f1" << 70u << 4 << 0 << 70u;
    QTest::newRow("upload done: still sending until acknowledged") << "up" << "f1" << 200u << 5 << 0 << 0u;
    QTest::newRow("upload failed") << "up" << "f1" << 500u << 3 << 1 << 0u;
    QTest::newRow("upload done without a message id") << "up" << "" << 200u << 4 << 0 << 0u;
    QTest::newRow("another conversation's message") << "up" << "elsewhere" << 500u << 4 << 0 << 0u;
    QTest::newRow("download finished, no file") << "down" << "f1" << 200u << 0 << 0 << 0u;
}

void TestChatGraphicsView::transferEvents()
{
    QFETCH(QString, event);
    QFETCH(QString, messageId);
    QFETCH(uint, value);
    QFETCH(int, fileState);
    QFETCH(int, sendStatus);
    QFETCH(uint, progress);

    HVMessage* f1 = ctx()->GetHVMessage(room(), QStringLiteral("f1"));
    ChatMessage file(*f1);
    file.setFileState(ChatMessage::FileUploading);
    file.setFileProgress(0);
    f1->setSendStatus(HVMessage::Sending);

    CTKSGraphicsView view;
    configure(view, room());
    view.loadMessages(room(), 17);
    const HVFileInfo info = transfer(messageId);
    if (event == QLatin1String("up%"))
        view.onUploadProgress(info, value);
    else if (event == QLatin1String("down%"))
        view.onDownloadProgress(info, value);
    else if (event == QLatin1String("up"))
        view.onUploadFinished(info, value);
    else
        view.onDownloadFinished(info, value);

    QCOMPARE(file.getFileState(), fileState);
    QCOMPARE(int(f1->getSendStatus()), sendStatus);
    QCOMPARE(file.getFileProgress(), progress);
    f1->setSendStatus(HVMessage::Sent);
}

void TestChatGraphicsView::transferQueueReachesTheView()
{
    auto* queue = const_cast<HVOssEvent*>(HVOssInterface::GetInstance()->eventObject());
    QVERIFY(queue);
    HVMessage* f1 = ctx()->GetHVMessage(room(), QStringLiteral("f1"));
    ChatMessage file(*f1);
    file.setFileState(ChatMessage::FileUploading);
    CTKSGraphicsView view;
    configure(view, room());
    view.loadMessages(room(), 17);
    emit queue->UploadProcess(transfer(QStringLiteral("f1")), 33);
    QCOMPARE(file.getFileProgress(), 33u);
    emit queue->DownloadProcess(transfer(QStringLiteral("f1")), 44);
    QCOMPARE(file.getFileProgress(), 44u);
    emit queue->UploadFinished(transfer(QStringLiteral("f1")), 200);
    QCOMPARE(file.getFileState(), int(ChatMessage::FileUploaded));
    emit queue->DownloadFinished(transfer(QStringLiteral("f1")), 200);
    QCOMPARE(file.getFileState(), int(ChatMessage::FileNone)); // no local file
    file.setFileProgress(0);
}

void TestChatGraphicsView::voicePlayback()
{
    QTemporaryDir dir;
    const QString clip = dir.filePath(QStringLiteral("v.mp3"));
    QFile f(clip);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("ID3");
    f.close();
    HVMessage* second = addMessage(makeMessage(room(), QStringLiteral("v2"), 7, kDay + 60));
    HVMessage* voice = ctx()->GetHVMessage(room(), QStringLiteral("v1"));
    ChatMessage v(*voice);

    CTKSGraphicsView view;
    configure(view, room());
    view.loadMessages(room(), 17);
    QStringList played, informed;
    QList<HVMessage*> downloads;
    view.actions().playVoice = [&](const QString& path) { played << path; };
    view.actions().inform = [&](QWidget*, const QString& title, const QString& text) { informed << title + text; };
    view.actions().downloadAttachment = [&](HVMessage* m) { downloads << m; };

    // No local file yet: fetched, nothing played.
    v.setAudioState(0);
    v.setFileState(ChatMessage::FileNone);
    view.OnItemNotify(8, view.messageItem(QStringLiteral("v1")));
    QCOMPARE(downloads, QList<HVMessage*> { voice });
    QCOMPARE(v.getAudioState(), 1);
    QVERIFY(played.isEmpty());

    // Still downloading: told to wait, nothing played.
    v.setFileState(ChatMessage::FileDownloading);
    view.OnItemNotify(8, view.messageItem(QStringLiteral("v1")));
    QCOMPARE(informed, QStringList { QStringLiteral("播放语音语音加载中请稍后...") });
    QVERIFY(played.isEmpty());

    // Present: plays, then the end of the clip makes it idle again.
    v.setFileState(ChatMessage::FilePresent);
    v.setLocalPath(clip);
    view.OnItemNotify(8, view.messageItem(QStringLiteral("v1")));
    QCOMPARE(played, QStringList { clip });
    QCOMPARE(v.getAudioState(), 2);
    view.OnMediaStatusChanged(HvMp3Player::BufferedMedia);
    QCOMPARE(v.getAudioState(), 2);
    view.OnMediaStatusChanged(HvMp3Player::EndOfMedia);
    QCOMPARE(v.getAudioState(), 1);

    // Starting another clip ends the first one's playing state.
    view.OnItemNotify(8, view.messageItem(QStringLiteral("v1")));
    ChatMessage other(*second);
    other.setFileState(ChatMessage::FilePresent);
    other.setLocalPath(clip);
    view.OnItemNotify(8, view.messageItem(QStringLiteral("v2")));
    QCOMPARE(v.getAudioState(), 1);
    QCOMPARE(other.getAudioState(), 2);
    // A clip the player cannot read does not stay "playing".
    view.OnMediaStatusChanged(HvMp3Player::InvalidMedia);
    QCOMPARE(other.getAudioState(), 1);
}

void TestChatGraphicsView::selection()
{
    CTKSGraphicsView view;
    configure(view, room());
    view.loadMessages(room(), 17);
    view.setAllCanSelected(true, false);
    auto talk = [&](const char* id) { return dynamic_cast<CHVChatViewItemTalk*>(view.messageItem(QLatin1String(id))); };
    QVERIFY(talk("t1")->getCanSelected());
    QVERIFY(!talk("f1")->getCanSelected()); // a card: only with cards
    view.setAllCanSelected(true, true);
    QVERIFY(talk("f1")->getCanSelected());

    talk("t3")->toggleChecked();
    view.OnItemNotify(18, talk("t1"));
    view.OnItemNotify(18, talk("f1"));
    QCOMPARE(view.getSelectedMsgIds(), (QStringList { "t1", "f1", "t3" }));

    view.setAllCanSelected(false, true);
    QVERIFY(view.getSelectedMsgIds().isEmpty());
    QVERIFY(!talk("t1")->getCanSelected());
    QVERIFY(!talk("t1")->getIsSelected());
}

void TestChatGraphicsView::unreadMarks()
{
    CTKSGraphicsView view;
    configure(view, room());
    view.loadMessages(room(), 17);
    QVERIFY(view.messageItem(QStringLiteral("q1"))->getHasUnread());
    QVERIFY(!view.messageItem(QStringLiteral("t1"))->getHasUnread());
    view.setItemsHasUnread(false);
    QVERIFY(!view.messageItem(QStringLiteral("q1"))->getHasUnread());
}

QTEST_MAIN(TestChatGraphicsView)
#include "tst_chatgraphicsview.moc"
