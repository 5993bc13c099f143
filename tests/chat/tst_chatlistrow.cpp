// Conversation rows: the short time text across the UTC+8 day edge, the
// message preview, the row data read from the context store, and the row
// widget's badge, title, preview, tag and avatar.
#include "CHVList.h"
#include "CHVListItem.h"
#include "CListItemWidgetData.h"
#include "ChatListItemWidget.h"
#include "ChatSession.h"
#include "HVAvatar.h"
#include "HVConfiger.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "TestHome.h"

#include <QFile>
#include <QLabel>
#include <QtTest>

namespace {

// Reads the context store from the platform singleton on each call, so tests, rows and the row
// data work on the same store. Sessions put there stay for the rest of the run, since nothing here
// removes them; the tests therefore use ids of their own.
IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// The own user's id, set on the store in initTestCase. A message with this sender gets the preview
// prefix "我：", any other sender the new-message mark and a name.
const QString kMe = QStringLiteral("1001");

// Adds a session and hands back the store's pointer. The local object ends with this call, so
// tests must make later changes (unread count, last message, subtype) through the returned pointer
// for the row to see them.
HVSession* addSession(const QString& id, const QString& name = QString())
{
    HVSession session;
    session.setID(id);
    session.setName(name);
    return ctx()->OnAddSession(session);
}

// Builds a received message of a given type. Its id comes from the type, "m2" for type 2, and
// tests look it up by that id; two messages of one type in the same session would therefore share
// an id.
HVMessage message(unsigned int type, const QString& sender, const QString& text, const QString& nick)
{
    HVMessage m;
    m.setID(QStringLiteral("m%1").arg(type));
    m.setType(type);
    m.setSenderId(sender);
    m.setExtendParam(QStringLiteral("text"), text, QStringLiteral("business_content"));
    // The sender's name, where a received body's sender fields put it.
    m.setExtendParam(QStringLiteral("nick"), nick, QStringLiteral("business"));
    // Set for every type, though among the expected previews these words appear only for type 15.
    // The other types show that the link title does not leak into their text.
    m.setExtendParam(QStringLiteral("linkTitle"), QStringLiteral("配件包"), QStringLiteral("business_content"));
    return m;
}

// A title as a row shows it: isolated from what stands beside it; cut, it
// stays isolated after its ellipsis.
QString isolated(const QString& name)
{
    // U+2068 opens a first-strong isolate and U+2069 closes it, so a right-to-left name cannot
    // reorder the text next to it.
    return QChar(0x2068) + name + QChar(0x2069);
}

// The ellipsis followed by the closing isolate. Checking for both shows that cutting a title did
// not drop the closing character.
const QString kCut = QStringLiteral("\u2026\u2069");

QDateTime utc(const QString& text)
{
    // Text without a zone is parsed as local time. setTimeSpec then relabels the same clock fields
    // as UTC, so 02:00 stays 02:00; converting with toUTC would move it by the machine's own
    // offset.
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    t.setTimeSpec(Qt::UTC);
    return t;
}

// Restores the configured single group a test changes.
struct SingleGroupGuard
{
    // Read when the guard is built, so the guard must be declared before the test's first
    // setSingleGroup.
    QString saved = HVConfiger::instance()->getSingleGroup();
    // Runs on early exits too: a failing QVERIFY or QCOMPARE returns from the test function, and
    // code at its end would be skipped.
    ~SingleGroupGuard() { HVConfiger::instance()->setSingleGroup(saved); }
};

} // namespace

// Qt Test runs initTestCase first, then each remaining slot; a slot ending in _data fills the
// table for the slot of the same name, which then runs once per table row.
class TestChatListRow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void listTimeAcrossTheDayEdge_data();
    void listTimeAcrossTheDayEdge();
    void listTimeOfLocalTimes();
    void secondsAndMillisecondsShowTheSameTime();

    void preview_data();
    void preview();

    void rowDataFromTheStore();
    void pushRowData();
    void avatarFileFallsBackWhenMissingOrEmpty();

    void badge_data();
    void badge();
    void titleElidesWithToolTip();
    void textsPaintAsLabelsDo_data();
    void textsPaintAsLabelsDo();
    void titleOnOneLineBesideTheBadge();
    void previewOnOneLine();
    void unionTagOnlyWithoutSingleGroup();
    void textsRefreshOnDataChangeNotOnPaint();
    void stickOverlayCoversTheRow();
    void avatarByKind_data();
    void avatarByKind();

private:
    // Plain pointers into the list that m_list owns. The next makeRow replaces that list, so a Row
    // from an earlier call must not be used after it.
    struct Row
    {
        CHVList* list;
        ChatListItemWidget* widget;
    };
    Row makeRow(const QString& sessionId);

    // Declared before m_list, so the list and its rows are destroyed first and the home is still
    // there while they go.
    TestHome m_home;
    // Keeps the current list alive after makeRow returns; it is replaced by the next makeRow or
    // freed with the test object.
    std::unique_ptr<CHVList> m_list;
};

// Runs once before the other slots. The own id must be in the store by then: previewOnOneLine, for
// one, passes no id to the row and still expects its message to be shown as the user's own.
void TestChatListRow::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    ctx()->GetMySelf()->setID(kMe);
}

// Builds a shown list with one row bound to the session. It does not call updateContent; tests
// that read texts, badge or tag do so once the session is in the state they want.
TestChatListRow::Row TestChatListRow::makeRow(const QString& sessionId)
{
    m_list = std::make_unique<CHVList>();
    m_list->setItemData(new CListItemWidgetData);
    m_list->resize(300, 400);
    auto* widget = new ChatListItemWidget;
    CHVListItem* item = m_list->addListItem(widget);
    item->setSessionID(sessionId);
    // QWidget::isVisible is true only while all ancestors are shown as well, so without this the
    // checks on badge, tag and overlay would see them as invisible.
    m_list->show();
    // Fixes the starting width at 260 whatever the list gave the row, because the cutting tests
    // depend on it.
    widget->resize(260, 60);
    // Delivers pending show, resize and layout events, so positions are settled before a test
    // measures them.
    QCoreApplication::processEvents();
    return { m_list.get(), widget };
}

// Times are given in UTC and the expected texts in UTC+8, with now passed in, so the results
// depend neither on the clock nor on the machine's zone.
void TestChatListRow::listTimeAcrossTheDayEdge_data()
{
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");

    // now: 10 March, 10:00 in UTC+8.
    const QDateTime now = utc("2026-03-10T02:00:00");
    // 17:00 plus 8 hours is 01:00 on 10 March, the same UTC+8 day as now, so the clock time is
    // shown although the UTC dates differ.
    QTest::newRow("17:00 UTC is 01:00 of the next day") << utc("2026-03-09T17:00:00") << now << "01:00";
    // 15:59 plus 8 hours is 23:59 on 9 March, one minute before the day edge, so the word for
    // yesterday is shown.
    QTest::newRow("15:59 UTC is the day before") << utc("2026-03-09T15:59:00") << now << "昨天";
    QTest::newRow("earlier today") << utc("2026-03-10T00:05:00") << now << "08:05";
    QTest::newRow("later today") << utc("2026-03-10T14:30:00") << now << "22:30";
    // A day ahead of now is treated like today: 03:00 plus 8 hours gives 11:00, with no date.
    QTest::newRow("tomorrow") << utc("2026-03-11T03:00:00") << now << "11:00";
    QTest::newRow("two days") << utc("2026-03-08T04:00:00") << now << "前天";
    // From three days back on the month and day are shown; the next case shows that the year is
    // left out even when it is another one.
    QTest::newRow("three days") << utc("2026-03-07T04:00:00") << now << "03-07";
    QTest::newRow("last year") << utc("2025-11-02T04:00:00") << now << "11-02";
    // now: 01:00 in UTC+8; a message 23 hours earlier lies on the day before.
    QTest::newRow("23 hours, previous day") << utc("2026-03-08T18:00:00") << utc("2026-03-09T17:00:00") << "昨天";
    // Both times fall at 11:00 in UTC+8, on 31 December and 1 January. The distance must be
    // counted in real days; comparing day or month numbers alone would break at the turn of the
    // year.
    QTest::newRow("over the new year") << utc("2025-12-31T03:00:00") << utc("2026-01-01T03:00:00") << "昨天";
    // A now given in local time counts by its UTC+8 day as well.
    QTest::newRow("now in local time") << utc("2026-03-09T17:00:00") << utc("2026-03-10T02:00:00").toLocalTime()
                                       << "01:00";
}

void TestChatListRow::listTimeAcrossTheDayEdge()
{
    QFETCH(QDateTime, time);
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QCOMPARE(ChatListItemWidget::formatListTime(time, now), text);
}

// Both times here carry the local time spec, which is also the default of the QDateTime
// constructor used for the message times.
void TestChatListRow::listTimeOfLocalTimes()
{
    // Local times are compared as they stand, without the shift.
    const QDateTime now(QDate(2026, 3, 10), QTime(0, 30), Qt::LocalTime);
    // With an 8 hour shift the text would read 08:10, so 00:10 shows that none was added.
    QCOMPARE(
        ChatListItemWidget::formatListTime(QDateTime(QDate(2026, 3, 10), QTime(0, 10)), now), QStringLiteral("00:10"));
    // Only 40 minutes lie between the two, but the calendar date differs, and that decides: days
    // are compared by date, not by 24 hour spans.
    QCOMPARE(
        ChatListItemWidget::formatListTime(QDateTime(QDate(2026, 3, 9), QTime(23, 50)), now), QStringLiteral("昨天"));
}

// timeText gets no unit along with the number, so it must tell seconds from milliseconds by the
// value itself.
void TestChatListRow::secondsAndMillisecondsShowTheSameTime()
{
    // An hour ago may be today or yesterday, depending on when the test runs; hence the two
    // results are compared with each other and not with a fixed text.
    const qint64 seconds = QDateTime::currentSecsSinceEpoch() - 3600;
    const QString text = CListItemWidgetData::timeText(static_cast<unsigned long long>(seconds));
    QVERIFY(!text.isEmpty());
    // The same second in milliseconds with the largest possible remainder. The 999 must be
    // dropped: rounding up could move the text to the next minute.
    QCOMPARE(CListItemWidgetData::timeText(static_cast<unsigned long long>(seconds) * 1000 + 999), text);
    // Zero stands for no time and gives an empty text, not a date in 1970.
    QCOMPARE(CListItemWidgetData::timeText(0), QString());
}

// Every message carries the same text, 你好, so the table shows which types pass it on and which put
// a label in its place.
void TestChatListRow::preview_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("text");

    // The sender's name isolated from the text around it.
    const QString other = QStringLiteral("【新消息】\u2068Li\u2069：");
    QTest::newRow("text from another user") << 2 << "2002" << other + "你好";
    // An own message has neither the new-message mark nor a name, so no isolates appear either.
    QTest::newRow("text of my own") << 2 << kMe << "我：你好";
    QTest::newRow("face") << 4 << "2002" << other + "[表情]";
    QTest::newRow("image") << 5 << kMe << "我：[图片]";
    QTest::newRow("file") << 6 << "2002" << other + "[文件]";
    QTest::newRow("audio") << 7 << "2002" << other + "[语音]";
    QTest::newRow("inquiry") << 8 << "2002" << other + "[询价单]";
    QTest::newRow("quote") << 9 << "2002" << other + "[报价单]";
    QTest::newRow("order") << 10 << "2002" << other + "[订单]";
    QTest::newRow("link") << 11 << "2002" << other + "[商品]";
    // The one type here that drops the sender but keeps the message's own text, placed behind its
    // label.
    QTest::newRow("notice has no prefix") << 12 << "2002"
                                          << "[提示] 你好";
    QTest::newRow("card") << 13 << "2002" << other + "[名片]";
    QTest::newRow("pay on behalf") << 14 << "2002" << other + "[代付]";
    QTest::newRow("pack") << 15 << "2002" << other + "[配件包]";
    // This type adds no text of its own, and the prefix stays without a label after it.
    QTest::newRow("read receipt: the prefix alone") << 16 << "2002" << other;
}

// Checks one type twice, before and after a second "nick" is put into the content, with the same
// expected text.
void TestChatListRow::preview()
{
    QFETCH(int, type);
    QFETCH(QString, sender);
    QFETCH(QString, text);
    HVMessage received = message(static_cast<unsigned int>(type), sender, QStringLiteral("你好"), QStringLiteral("Li"));
    QCOMPARE(CListItemWidgetData::lastMessageText(&received, kMe), text);
    // A session without a last message hands over null, which has to give an empty preview.
    QCOMPARE(CListItemWidgetData::lastMessageText(nullptr, kMe), QString());
    // A "nick" in the content (a forward's first writer) is not the sender's.
    received.setExtendParam(QStringLiteral("nick"), QStringLiteral("王总"), QStringLiteral("business_content"));
    // Both groups now hold a "nick". A lookup that prefers the content group, as
    // ChatMessage::getBusinessParam does, would show 王总 here.
    QCOMPARE(CListItemWidgetData::lastMessageText(&received, kMe), text);
}

// Reads the row data without a widget or list: the item carries only the session id, and
// everything else has to be found in the store through it.
void TestChatListRow::rowDataFromTheStore()
{
    HVSession* session = addSession(QStringLiteral("jzt_1_row_plain"), QStringLiteral("配件群"));
    ChatSession(session).setUnionName(QStringLiteral("华东联盟"));
    session->setInc(7);
    session->addMessage(message(2, QStringLiteral("2002"), QStringLiteral("到货了"), QStringLiteral("Li")));
    // The last message is looked up in the session by the id that message() made, so addMessage
    // has to come first.
    session->setLastMessage(session->getMessage(QStringLiteral("m2")));
    session->setLastTime(static_cast<unsigned long long>(QDateTime::currentMSecsSinceEpoch()));

    CListItemWidgetData data;
    CHVListItem row;
    row.setSessionID(QStringLiteral("jzt_1_row_plain"));
    QCOMPARE(data.getTitle(&row), QStringLiteral("\u2068配件群\u2069"));
    QCOMPARE(data.getUnionName(&row), QStringLiteral("华东联盟"));
    QCOMPARE(data.getUnreadCount(&row), 7);
    QCOMPARE(data.getLastMessage(&row), QStringLiteral("【新消息】\u2068Li\u2069：到货了"));
    // The present minute cannot be written down in advance, so the expected text comes from the
    // same formatter, with its default for now.
    QCOMPARE(data.getTimeText(&row), ChatListItemWidget::formatListTime(QDateTime::currentDateTimeUtc()));
    QCOMPARE(data.getExtraText(&row), QString());

    // An id the store does not know gives empty texts and a count of 0. The avatar is empty too,
    // unlike a known session without a picture, which gets the default image.
    CHVListItem unknown;
    unknown.setSessionID(QStringLiteral("no_such_session"));
    QCOMPARE(data.getTitle(&unknown), QString());
    QCOMPARE(data.getAvatar(&unknown), QString());
    QCOMPARE(data.getLastMessage(&unknown), QString());
    QCOMPARE(data.getTimeText(&unknown), QString());
    QCOMPARE(data.getUnreadCount(&unknown), 0);
}

// A push session takes title and picture from its category, set as the subtype, and its preview
// from the nested "msg_map" instead of the content text.
void TestChatListRow::pushRowData()
{
    // Added without a name, so the title expected below cannot come from the session's name.
    HVSession* session = addSession(QStringLiteral("pushSession_100"));
    ChatSession(session).setSubType(100);
    HVMessage last;
    last.setID(QStringLiteral("push1"));
    last.setExtendParam(QStringLiteral("msg_map"),
        QVariantMap {
            { QStringLiteral("noticeType"), 100 }, { QStringLiteral("content"), QStringLiteral("订单已发货") } },
        QStringLiteral("business"));
    session->addMessage(last);
    session->setLastMessage(session->getMessage(QStringLiteral("push1")));

    CListItemWidgetData data;
    CHVListItem row;
    row.setSessionID(QStringLiteral("pushSession_100"));
    QCOMPARE(data.getTitle(&row), QStringLiteral("交易提醒"));
    QCOMPARE(data.getAvatar(&row), QStringLiteral(":/Resources/msgpage/dealMsg.png"));
    QCOMPARE(data.getLastMessage(&row), QStringLiteral("订单已发货"));

    // An unknown category looks like an ordinary session.
    HVSession* other = addSession(QStringLiteral("pushSession_700"), QStringLiteral("其他"));
    // No category belongs to 700, so the title falls back to the display name and the picture to
    // the default person image.
    ChatSession(other).setSubType(700);
    row.setSessionID(QStringLiteral("pushSession_700"));
    QCOMPARE(data.getTitle(&row), ChatSession(other).getDisplayName());
    QCOMPARE(data.getAvatar(&row), QStringLiteral(":/Resources/person_smalldefaultavater.png"));
}

// Walks one session through no path, a missing file, an empty file and a filled one. The same data
// object is asked each time, so an earlier fallback must not stick once a usable file is set.
void TestChatListRow::avatarFileFallsBackWhenMissingOrEmpty()
{
    const QString dir = m_home.path();
    const QString empty = dir + QStringLiteral("/empty.png");
    const QString full = dir + QStringLiteral("/full.png");
    // The temporary QFile creates the file and closes it at the end of the statement, which leaves
    // a file of size 0.
    QFile(empty).open(QIODevice::WriteOnly);
    QFile f(full);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Three bytes that are no picture are enough: getAvatar returns the path and does not look at
    // whether the image can be decoded.
    f.write("png");
    f.close();

    HVSession* session = addSession(QStringLiteral("row_avatar"));
    CListItemWidgetData data;
    CHVListItem row;
    row.setSessionID(QStringLiteral("row_avatar"));
    const QString fallback = QStringLiteral(":/Resources/person_smalldefaultavater.png");
    QCOMPARE(data.getAvatar(&row), fallback);
    ChatSession(session).setAvatarLocal(dir + QStringLiteral("/missing.png"));
    QCOMPARE(data.getAvatar(&row), fallback);
    ChatSession(session).setAvatarLocal(empty);
    QCOMPARE(data.getAvatar(&row), fallback);
    ChatSession(session).setAvatarLocal(full);
    QCOMPARE(data.getAvatar(&row), full);
}

// The values lie on both sides of 100, where the badge starts to widen. Large counts are shown in
// full; there is no cap such as 99+.
void TestChatListRow::badge_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("text");
    QTest::newRow("none") << 0 << false << "";
    QTest::newRow("one") << 1 << true << "1";
    QTest::newRow("two digits") << 99 << true << "99";
    QTest::newRow("three digits") << 116 << true << "116";
    QTest::newRow("four digits") << 1821 << true << "1821";
    QTest::newRow("six digits") << 250000 << true << "250000";
}

void TestChatListRow::badge()
{
    QFETCH(int, count);
    QFETCH(bool, shown);
    QFETCH(QString, text);
    // The session id is the same for all table rows, so the count is set anew each time before the
    // row is built.
    HVSession* session = addSession(QStringLiteral("row_badge"));
    session->setInc(static_cast<unsigned int>(count));
    Row row = makeRow(QStringLiteral("row_badge"));
    row.widget->updateContent();

    QLabel* badge = row.widget->badge();
    QCOMPARE(badge->isVisible(), shown);
    // With a count of 0 only the hiding matters, so the text of the hidden badge is not compared.
    if (shown)
        QCOMPARE(badge->text(), text);
    // Up to two digits the 18-pixel circle; more widen it so that every
    // digit shows inside its straight part and rounded ends.
    QCOMPARE(badge->height(), 18);
    // The spare width asked for is half the height, 9 pixels: a number 24 pixels wide needs a
    // badge of at least 33.
    if (count < 100)
        QCOMPARE(badge->width(), 18);
    else
        QVERIFY2(QFontMetrics(badge->font()).horizontalAdvance(text) + badge->height() / 2 <= badge->width(),
            qPrintable(QStringLiteral("%1 in %2").arg(text).arg(badge->width())));
    // Over the avatar's top right corner, its right edge where the circle's is.
    const QRect avatar(row.widget->avatar()->mapTo(row.widget, QPoint(0, 0)), row.widget->avatar()->size());
    // QRect::right() is left plus width minus 1, so adding 1 gives the real edge. The badge
    // reaches 9 pixels past the avatar: with the avatar ending at 50 it ends at 59. A wider badge
    // thus grows to the left.
    QCOMPARE(badge->geometry().right() + 1 - 9, avatar.right() + 1);
    QVERIFY(badge->geometry().top() < avatar.top());
}

// The tooltip carries the full title only when the label had to cut it; a title that fits leaves
// it empty.
void TestChatListRow::titleElidesWithToolTip()
{
    addSession(QStringLiteral("jzt_1_row_short"), QStringLiteral("短名"));
    Row row = makeRow(QStringLiteral("jzt_1_row_short"));
    row.widget->updateContent();
    QCOMPARE(row.widget->titleLabel()->text(), isolated(QStringLiteral("短名")));
    QVERIFY(row.widget->titleLabel()->toolTip().isEmpty());

    // 200 wide characters cannot fit a row of 260 pixels in any readable font, so the cut does not
    // depend on the machine's fonts.
    const QString longName = QString(200, QChar(0x540D));
    addSession(QStringLiteral("jzt_1_row_long"), longName);
    // Replaces the list, which ends the first row; the Row is reassigned in the same step so that
    // no old pointer is used.
    row = makeRow(QStringLiteral("jzt_1_row_long"));
    row.widget->updateContent();
    QVERIFY(row.widget->titleLabel()->text().endsWith(kCut));
    QCOMPARE(row.widget->titleLabel()->toolTip(), isolated(longName));
}

// The number is the index into the label list built in the test, so both must keep the same order.
void TestChatListRow::textsPaintAsLabelsDo_data()
{
    QTest::addColumn<int>("which");
    QTest::newRow("title") << 0;
    QTest::newRow("time") << 1;
    QTest::newRow("last line") << 2;
}

// The row's texts are laid out once and drawn from that: they look as a
// plain label's, and a changed text is drawn, not the one laid out before.
void TestChatListRow::textsPaintAsLabelsDo()
{
    QFETCH(int, which);
    addSession(QStringLiteral("jzt_1_row_paint"), QStringLiteral("配件群"));
    Row row = makeRow(QStringLiteral("jzt_1_row_paint"));
    row.widget->updateContent();
    QLabel* shown = QList<QLabel*> { row.widget->titleLabel(), row.widget->timeLabel(),
        row.widget->lastMessageLabel() }.at(which);
    // On white, without their backgrounds: the texts alone.
    const auto painted = [](QWidget* label) {
        // The image takes the label's size, so two labels can only compare equal when their sizes
        // match too.
        QImage image(label->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        // DrawChildren without DrawWindowBackground leaves the white fill in place, so a
        // background that differs between row and plain label does not count.
        label->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // The texts go through the same label one after another: the second must replace the layout
    // kept for the first, and the empty one must leave nothing drawn.
    for (const QString& text : { QStringLiteral("华东汽配 12:30"), QStringLiteral("昨天"), QString() }) {
        shown->setText(text);
        // Font, palette, alignment and size are copied from the row's label, so that any pixel
        // that differs comes from how the text is drawn.
        QLabel plain;
        plain.setFont(shown->font());
        plain.setPalette(shown->palette());
        plain.setAlignment(shown->alignment());
        plain.setText(text);
        plain.resize(shown->size());
        QCOMPARE(painted(shown), painted(&plain));
    }
}

// An agent's row is named after both parties: too long for the row, it is
// cut on one line, every character of it clear of the badge, and cut again
// to the width the row is given.
void TestChatListRow::titleOnOneLineBesideTheBadge()
{
    const QString title = QStringLiteral("刘洋-江南配件、李娜-华东汽配");
    HVSession* session = addSession(QStringLiteral("jzt_1_row_agent"), title);
    // An unread count makes the badge visible; without it the check that badge and title stay
    // apart would say nothing.
    session->setInc(3);
    Row row = makeRow(QStringLiteral("jzt_1_row_agent"));
    row.widget->updateContent();
    QLabel* label = row.widget->titleLabel();
    // Captures the pointer, not the text, so each call measures what the label shows at that
    // moment, against the width inside its margins.
    const auto fitsOnOneLine = [label] {
        return label->fontMetrics().horizontalAdvance(label->text()) <= label->contentsRect().width();
    };
    QVERIFY(label->text().endsWith(kCut));
    QVERIFY2(fitsOnOneLine(), qPrintable(label->text()));
    QCOMPARE(label->toolTip(), isolated(title));
    QVERIFY(row.widget->badge()->isVisible());
    // The title's left edge is mapped into the row's coordinates, the ones the badge's geometry is
    // compared in.
    QVERIFY(row.widget->badge()->geometry().right() < label->mapTo(row.widget, QPoint(0, 0)).x());

    // Wide enough for the whole title. updateContent is not called again, so the row must keep the
    // full title and cut from that, not from the text already cut.
    row.widget->resize(600, 60);
    // QTRY_COMPARE keeps the event loop running until the text matches, as the new cut may only
    // follow once layout events are handled.
    QTRY_COMPARE(label->text(), isolated(title));
    QVERIFY(label->toolTip().isEmpty());
    // Narrower than the first 260 pixels, so the title must be cut again and get its tooltip back.
    row.widget->resize(200, 60);
    QTRY_VERIFY(label->text().endsWith(kCut));
    QVERIFY2(fitsOnOneLine(), qPrintable(label->text()));
    QCOMPARE(label->toolTip(), isolated(title));
}

// The preview on one line, cut to the row's width as the title is.
void TestChatListRow::previewOnOneLine()
{
    HVSession* session = addSession(QStringLiteral("row_lines"));
    // Holds both kinds of line break. They are removed, not turned into blanks, so the three parts
    // follow one another directly.
    session->addMessage(message(2, kMe, QStringLiteral("第一行\r\n第二行\n三"), QString()));
    session->setLastMessage(session->getMessage(QStringLiteral("m2")));
    Row row = makeRow(QStringLiteral("row_lines"));
    row.widget->updateContent();
    // The tooltip is compared because the label's own text may be cut at this width, while the
    // tooltip keeps the whole line.
    QCOMPARE(row.widget->lastMessageLabel()->toolTip(), QStringLiteral("我：第一行第二行三"));
    QVERIFY(!row.widget->lastMessageLabel()->text().contains(QLatin1Char('\n')));

    // Set while the row was narrow, it is cut again to the width the row
    // is given, with no change of the row to come.
    row.widget->resize(120, 60);
    // Only the ellipsis is expected at the end: unlike a title, the preview is not wrapped in
    // isolates as a whole.
    QTRY_VERIFY(row.widget->lastMessageLabel()->text().endsWith(QChar(0x2026)));
    row.widget->resize(600, 60);
    QTRY_COMPARE(row.widget->lastMessageLabel()->text(), QStringLiteral("我：第一行第二行三"));
}

void TestChatListRow::unionTagOnlyWithoutSingleGroup()
{
    // Comes before the first change of the setting, so that the saved value is the one from before
    // this test.
    SingleGroupGuard guard;
    HVSession* session = addSession(QStringLiteral("row_union"));
    ChatSession(session).setUnionName(QStringLiteral("华南联盟"));

    // A configured single group hides the tag even though the session has an alliance name.
    HVConfiger::instance()->setSingleGroup(QStringLiteral("88"));
    Row row = makeRow(QStringLiteral("row_union"));
    row.widget->updateContent();
    QVERIFY(row.widget->unionTag()->isHidden());

    HVConfiger::instance()->setSingleGroup(QString());
    // The changed setting shows up with the next updateContent; the row is not built again for it.
    row.widget->updateContent();
    QVERIFY(row.widget->unionTag()->isVisible());
    QCOMPARE(row.widget->unionTag()->text(), QStringLiteral("华南联盟"));
    // An empty name leaves the last tag in place.
    row.widget->setUnionTag(QString());
    QCOMPARE(row.widget->unionTag()->text(), QStringLiteral("华南联盟"));
}

void TestChatListRow::textsRefreshOnDataChangeNotOnPaint()
{
    HVSession* session = addSession(QStringLiteral("row_refresh"));
    session->setInc(1);
    Row row = makeRow(QStringLiteral("row_refresh"));
    row.widget->updateContent();
    QCOMPARE(row.widget->badge()->text(), QStringLiteral("1"));

    session->setInc(5);
    // repaint() paints at once, so the badge still reading 1 afterwards shows that painting does
    // not fetch the count of 5 from the store.
    row.widget->repaint();
    QCOMPARE(row.widget->badge()->text(), QStringLiteral("1"));
    // The call that takes over new session data; whoever changes a session has to see that it
    // follows.
    row.widget->updateContent();
    QCOMPARE(row.widget->badge()->text(), QStringLiteral("5"));
}

void TestChatListRow::stickOverlayCoversTheRow()
{
    addSession(QStringLiteral("row_stick"));
    Row row = makeRow(QStringLiteral("row_stick"));
    QVERIFY(row.widget->stickOverlay()->isHidden());
    row.widget->setStickMark(true);
    QVERIFY(row.widget->stickOverlay()->isVisible());
    // A visible widget gets its resize event during this call, so the overlay's geometry can be
    // compared right away.
    row.widget->resize(280, 60);
    QCOMPARE(row.widget->stickOverlay()->geometry(), row.widget->rect());
    row.widget->setStickMark(false);
    QVERIFY(row.widget->stickOverlay()->isHidden());
    // The hint stays at 260 by 60 although the row is now 280 wide, so the list's layout does not
    // follow the current size.
    QCOMPARE(row.widget->sizeHint(), QSize(260, 60));
}

// With kind 1 the ids are users, at most two of them; with kind 0 the single entry is an image
// path. The test sets the peer to 2002 for every session, which is where that id comes from when
// no admin has it.
void TestChatListRow::avatarByKind_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QStringList>("admins");
    QTest::addColumn<QStringList>("members");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("ids");

    // The own id is left out, so the picture shows the other side.
    QTest::newRow("organisation chat of mine: the peer")
        << "organ_0_a" << QStringList { kMe, "2002" } << QStringList() << 1 << QStringList { "2002" };
    // The own user is not among the admins here, so both are shown, in their stored order.
    QTest::newRow("colleague's organisation chat: the admins")
        << "organ_0_b" << QStringList { "3003", "2002" } << QStringList() << 1 << QStringList { "3003", "2002" };
    QTest::newRow("alliance chat of mine")
        << "union_1_c" << QStringList { kMe } << QStringList() << 1 << QStringList { "2002" };
    QTest::newRow("customer service: the peer")
        << "jzt_0_d" << QStringList() << QStringList() << 1 << QStringList { "2002" };
    // Admins come first and members fill up to two: x, then a; b no longer fits.
    QTest::newRow("group: one admin, then members")
        << "jzt_1_e" << QStringList { "x" } << QStringList { "a", "b" } << 1 << QStringList { "x", "a" };
    // Two admins already fill the picture, so neither the third admin nor the member is used.
    QTest::newRow("group: the first two admins")
        << "jzt_3_9_f" << QStringList { "x", "y", "z" } << QStringList { "a" } << 1 << QStringList { "x", "y" };
    // Stays empty although the session has an admin and a peer, so for this kind neither may be
    // used as a stopgap.
    QTest::newRow("project room: nobody")
        << "hctprojectroom_g" << QStringList { "x" } << QStringList() << 1 << QStringList();
    QTest::newRow("push: the category image") << "pushSession_300" << QStringList() << QStringList() << 0
                                              << QStringList { ":/Resources/msgpage/systemmsg.png" };
}

void TestChatListRow::avatarByKind()
{
    QFETCH(QString, id);
    QFETCH(QStringList, admins);
    QFETCH(QStringList, members);
    QFETCH(int, kind);
    QFETCH(QStringList, ids);

    HVSession* session = addSession(id);
    // Starts from empty lists, so only the admins and members of this table row count, whatever
    // adding the session put there.
    session->clearUsers();
    for (const QString& admin : admins)
        session->addAdmin(admin);
    for (const QString& member : members)
        session->addUser(member);
    // Set for every kind, so the group rows also show that the peer does not get into their
    // pictures.
    ChatSession(session).setBuid(QStringLiteral("2002"));
    // Only push sessions take their image from a category; 300 matches the image expected in the
    // table.
    if (ChatSession::getSessionKind(id) == ChatSessionPush)
        ChatSession(session).setSubType(300);

    // A widget without list or item is enough, as updateAvatar finds the session by the id it is
    // given.
    ChatListItemWidget widget;
    widget.updateAvatar(id);
    QCOMPARE(widget.avatar()->kind(), kind);
    QCOMPARE(widget.avatar()->ids(), ids);

    // An unknown session leaves the avatar as it was.
    widget.updateAvatar(QStringLiteral("no_such_session"));
    QCOMPARE(widget.avatar()->ids(), ids);
}

// Creates the application object that widgets need. The moc file is included below because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestChatListRow)
#include "tst_chatlistrow.moc"
