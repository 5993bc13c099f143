// The read-receipt popup: counts, my own row left out, members grouped by
// organisation in initials order, unknown members fetched off the GUI thread.
#include <QLabel>
#include <QTextDocument>
#include <QTreeWidget>
#include <QtTest>

#include "EventUpdateUI.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "MsgReadOrganItemWidget.h"
#include "MsgReadUserItemWidget.h"
#include "MsgReadUserWnd.h"
#include "TestHome.h"

namespace {

constexpr auto kRoom = "jzt_1_readroom";

IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

void addUser(const char* id, const char* nick, const char* organId, const QString& organ)
{
    HVUser user;
    user.setID(QLatin1String(id));
    user.setNick(QLatin1String(nick));
    user.setOrgId(QLatin1String(organId));
    // The popup names organisations in full; the short name must not show.
    user.setOrgName(organ);
    user.setOrgsName(organ.left(2));
    ctx()->OnAddUser(user);
}

// "organ: member member | organ: member" of one tree.
// A member's name shows isolated (U+2068 … U+2069): the name inside, or the
// text as it is, marked, when it is not isolated.
QString isolatedName(const QString& shown)
{
    if (shown.size() >= 2 && shown.startsWith(QChar(0x2068)) && shown.endsWith(QChar(0x2069)))
        return shown.mid(1, shown.size() - 2);
    return shown.isEmpty() ? shown : QStringLiteral("not isolated: ") + shown;
}

QString groups(QTreeWidget* tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* top = tree->topLevelItem(i);
        auto* heading = qobject_cast<MsgReadOrganItemWidget*>(tree->itemWidget(top, 0));
        QStringList members;
        for (int j = 0; j < top->childCount(); ++j)
            members << isolatedName(
                qobject_cast<MsgReadUserItemWidget*>(tree->itemWidget(top->child(j), 0))->nickLabel()->text());
        out << heading->organName() + QStringLiteral(": ") + members.join(' ');
        if (!top->isExpanded() && top->childCount())
            out << QStringLiteral("(collapsed)");
    }
    return out.join(QStringLiteral(" | "));
}

} // namespace

class TestMsgReadUserWnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void lists_data();
    void lists();
    void unknownMemberIsFetched();
    void missingMessageChangesNothing();
    void rowFollowsARename();

private:
    HVMessage* addMessage(const QString& id, const QString& roommates, const QString& readmates);
    TestHome m_home;
};

void TestMsgReadUserWnd::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    ctx()->GetMySelf()->setID(QStringLiteral("1001"));
    addUser("1001", "Me", "1", QStringLiteral("本公司"));
    addUser("2002", "Li", "30", QStringLiteral("华东汽配"));
    addUser("3003", "Wu", "30", QStringLiteral("华东汽配"));
    addUser("4004", "Zhao", "5", QStringLiteral("北京汽配"));
    // Same initials as 华东 (HD...): the organisation id decides, as text.
    addUser("5005", "Qian", "100", QStringLiteral("恒动汽配"));
    HVSession session;
    session.setID(QLatin1String(kRoom));
    ctx()->OnAddSession(session);
}

HVMessage* TestMsgReadUserWnd::addMessage(const QString& id, const QString& roommates, const QString& readmates)
{
    HVMessage m;
    m.setID(id);
    m.setSessionId(QLatin1String(kRoom));
    m.setType(2);
    m.setSenderId(QStringLiteral("1001"));
    m.setRoommates(roommates);
    m.setReadmates(readmates);
    ctx()->OnAddMessage(m, false);
    return ctx()->GetHVMessage(QLatin1String(kRoom), id);
}

void TestMsgReadUserWnd::lists_data()
{
    QTest::addColumn<QString>("readmates");
    QTest::addColumn<QString>("unreadLabel");
    QTest::addColumn<QString>("unreadGroups");
    QTest::addColumn<QString>("readLabel");
    QTest::addColumn<QString>("readGroups");

    const QString roommates = QStringLiteral("1001,2002,3003,4004,5005");
    QTest::newRow("read by nobody")
        << QString() << "5人未读" << "北京汽配: Zhao | 恒动汽配: Qian | 华东汽配: Li Wu" << "0人已读" << "";
    QTest::newRow("read by me and Wu")
        << "1001,3003" << "3人未读" << "北京汽配: Zhao | 恒动汽配: Qian | 华东汽配: Li" << "2人已读" << "华东汽配: Wu";
}

void TestMsgReadUserWnd::lists()
{
    QFETCH(QString, readmates);
    QFETCH(QString, unreadLabel);
    QFETCH(QString, unreadGroups);
    QFETCH(QString, readLabel);
    QFETCH(QString, readGroups);

    const QString id = QStringLiteral("m_") + QString::fromLatin1(QTest::currentDataTag());
    addMessage(id, QStringLiteral("1001,2002,3003,4004,5005"), readmates);
    MsgReadUserWnd wnd(QLatin1String(kRoom), nullptr);
    wnd.setUserFetcher([](const QString&) { return nullptr; });
    // Shown twice: the second fill replaces the first.
    wnd.showReadState(id);
    wnd.showReadState(id);
    QCOMPARE(wnd.unreadLabel()->text(), unreadLabel);
    QCOMPARE(groups(wnd.unreadTree()), unreadGroups);
    QCOMPARE(wnd.readLabel()->text(), readLabel);
    QCOMPARE(groups(wnd.readTree()), readGroups);
}

void TestMsgReadUserWnd::unknownMemberIsFetched()
{
    addMessage(QStringLiteral("m_unknown"), QStringLiteral("1001,2002,9009"), QString());
    MsgReadUserWnd wnd(QLatin1String(kRoom), nullptr);
    QStringList fetched;
    wnd.setUserFetcher([&fetched](const QString& id) {
        fetched << id;
        addUser("9009", "Sun", "77", QStringLiteral("安达汽配"));
        return ctx()->GetUser(id);
    });
    wnd.showReadState(QStringLiteral("m_unknown"));
    // Listed at once under an empty organisation, then under its own.
    QCOMPARE(groups(wnd.unreadTree()), QStringLiteral("华东汽配: Li | : "));
    QTRY_COMPARE(groups(wnd.unreadTree()), QStringLiteral("安达汽配: Sun | 华东汽配: Li"));
    QCOMPARE(fetched, QStringList { "9009" });
    QCOMPARE(wnd.unreadLabel()->text(), QStringLiteral("3人未读"));
}

void TestMsgReadUserWnd::missingMessageChangesNothing()
{
    MsgReadUserWnd wnd(QStringLiteral("jzt_1_nowhere"), nullptr);
    wnd.showReadState(QStringLiteral("m_unknown"));
    QCOMPARE(wnd.unreadLabel()->text(), QStringLiteral("0人未读"));
    QCOMPARE(wnd.unreadTree()->topLevelItemCount(), 0);
}

// A member renamed while the list is open: the row takes the new nick and
// tool tip when the change is announced, rows of others keep theirs.
void TestMsgReadUserWnd::rowFollowsARename()
{
    addUser("6006", "Zhou", "30", QStringLiteral("华东汽配"));
    addMessage(QStringLiteral("m_rename"), QStringLiteral("1001,2002,6006"), QString());
    MsgReadUserWnd wnd(QLatin1String(kRoom), nullptr);
    wnd.setUserFetcher([](const QString&) { return nullptr; });
    wnd.showReadState(QStringLiteral("m_rename"));
    QCOMPARE(groups(wnd.unreadTree()), QStringLiteral("华东汽配: Li Zhou"));
    MsgReadUserItemWidget* renamed = nullptr;
    for (auto* row : wnd.unreadTree()->findChildren<MsgReadUserItemWidget*>()) {
        if (row->buId() == QLatin1String("6006"))
            renamed = row;
    }
    QVERIFY(renamed);
    QCOMPARE(isolatedName(renamed->toolTip()), QStringLiteral("Zhou"));

    ctx()->GetUser(QStringLiteral("6006"))->setNick(QStringLiteral("周<b>经理</b>"));
    // Changed in the store only: the row shows what it showed.
    QCOMPARE(isolatedName(renamed->nickLabel()->text()), QStringLiteral("Zhou"));
    EventUpdateUI::instance()->notifyUpdateUI(QStringLiteral("2002"));
    QCOMPARE(isolatedName(renamed->nickLabel()->text()), QStringLiteral("Zhou"));
    EventUpdateUI::instance()->notifyUpdateUI(QStringLiteral("6006"));
    QCOMPARE(groups(wnd.unreadTree()), QStringLiteral("华东汽配: Li 周<b>经理</b>"));
    QCOMPARE(renamed->nickLabel()->textFormat(), Qt::PlainText);
    // Shown as it stands: a rich tool tip of the escaped nick.
    QTextDocument tip;
    tip.setHtml(renamed->toolTip());
    QCOMPARE(isolatedName(tip.toPlainText()), QStringLiteral("周<b>经理</b>"));
}

QTEST_MAIN(TestMsgReadUserWnd)
#include "tst_msgreaduserwnd.moc"
