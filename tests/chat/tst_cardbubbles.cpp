// Business card bubbles: their texts (price, payment state, elision), their
// links and tool tips, and the contact and pack cards.
#include <QFontMetrics>
#include <QGraphicsSceneHoverEvent>
#include <QPainter>
#include <QSignalSpy>
#include <QtTest>

#include "BubbleFixture.h"
#include "CHVChatViewItemCard.h"
#include "CHVChatViewItemGoods.h"
#include "CHVChatViewItemInquiry.h"
#include "CHVChatViewItemOrder.h"
#include "CHVChatViewItemPack.h"
#include "CHVChatViewItemQuote.h"
#include "ChatMessage.h"
#include "ChatViewItemFactory.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVUser.h"
#include "IContextService.h"

namespace {

// The parameters are written through a ChatMessage made from m and later read back from the
// returned message, so writes through the wrapper have to reach m itself. With an empty map the
// card carries just its id, type, sender and time.
HVMessage makeCard(unsigned int type, const QVariantMap& params)
{
    HVMessage m;
    m.setID(QStringLiteral("c%1").arg(type));
    m.setType(type);
    // 2002 differs from the reader's id 1001 set in initTestCase, so a card counts as received
    // unless a test calls setSenderId afterwards.
    m.setSenderId(QStringLiteral("2002"));
    m.setTime(1765600000000ULL);
    ChatMessage chat(m);
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        chat.setContentParam(it.key(), it.value());
    return m;
}

// Puts a factory-made bubble into a scene, laid out and painted, so that presses and hovers can be
// aimed at its rectangles. The message is handed over by pointer and has to outlive this object,
// so the tests declare it first.
struct Placed
{
    BubbleView view;
    QGraphicsScene scene;
    // Owned by the scene once added, so there is no delete here. The scene is declared after the
    // view and is therefore destroyed before it, taking the bubble along while the view still
    // exists.
    CHVChatViewItem* item = nullptr;

    explicit Placed(HVMessage* message)
    {
        // The message has to be of a type that gets a bubble, because the result is used at once.
        item = createChatViewItem(message);
        scene.addItem(item);
        item->setChatView(&view);
        ::layout(item, 600);
        paintItem(item);
    }
    // Returns the code of the first notification the press raises, or 0 if there was none. The spy
    // is made anew for each press, so earlier presses on the same bubble don't count.
    int press(const QPointF& at)
    {
        QSignalSpy spy(view.getNotify(), &CHVChatViewNotify::itemNotify);
        sendMouse(&scene, item, QEvent::GraphicsSceneMousePress, at);
        return spy.isEmpty() ? 0 : spy.first().at(0).toInt();
    }
    // Sends the hover event straight to the item, so no shown window or real mouse is needed. The
    // same point serves as item and scene position, which agree while the item sits at the scene's
    // origin.
    QString hover(const QPointF& at)
    {
        QGraphicsSceneHoverEvent event(QEvent::GraphicsSceneHoverMove);
        event.setPos(at);
        event.setScenePos(at);
        scene.sendEvent(item, &event);
        return item->toolTip();
    }
};

} // namespace

class TestCardBubbles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void factoryKinds_data();
    void factoryKinds();
    void priceText_data();
    void priceText();
    void payState_data();
    void payState();
    void orderLinkAndToolTip();
    void inquiryLongTitle();
    void quoteAndGoodsLinks();
    void contactCard();
    void packPressAnywhere();
    void packNamesItsWriter_data();
    void packNamesItsWriter();
};

// Has to run before a bubble is made: it sets up the platform and gives the reader the id 1001,
// against which the sender ids are compared.
void TestCardBubbles::initTestCase()
{
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    HVPlatform::instance()->getContextService()->GetMySelf()->setID(QStringLiteral("1001"));
}

// Types 13 and 15 both report ITEMTYPE_CARD, so the kind can't tell them apart; here it is the
// height, 66 against 50, that does.
void TestCardBubbles::factoryKinds_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");
    QTest::newRow("inquiry") << 8 << int(ITEMTYPE_INQUIRY) << QSize(240, 80);
    QTest::newRow("quote") << 9 << int(ITEMTYPE_QUOTE) << QSize(240, 80);
    QTest::newRow("order") << 10 << int(ITEMTYPE_ORDER) << QSize(240, 80);
    QTest::newRow("goods") << 11 << int(ITEMTYPE_GOODS) << QSize(240, 80);
    QTest::newRow("contact card") << 13 << int(ITEMTYPE_CARD) << QSize(200, 66);
    QTest::newRow("pack") << 15 << int(ITEMTYPE_CARD) << QSize(200, 50);
}

void TestCardBubbles::factoryKinds()
{
    QFETCH(int, type);
    QFETCH(int, kind);
    QFETCH(QSize, size);
    // No parameters are given, so the expected sizes must hold even for a card with nothing to
    // show.
    HVMessage message = makeCard(uint(type), {});
    Placed placed(&message);
    QVERIFY(placed.item);
    QCOMPARE(int(placed.item->getItemType()), kind);
    // Cards take no padding.
    QCOMPARE(placed.item->getContentRect().size().toSize(), size);
    // makeCard sets no send status, so this expects a fresh message to count as being on its way
    // and a card to be of a kind that times out.
    QVERIFY(static_cast<CHVChatViewItemTalk*>(placed.item)->isTimeoutTimerActive());
}

// The mark goes in front only if the text holds none at all: "120.00" gains one, while "合计¥5"
// stays as it is although the mark isn't its first character.
void TestCardBubbles::priceText_data()
{
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("price");
    QTest::newRow("number") << "120.00" << QStringLiteral("¥120.00");
    QTest::newRow("already marked") << "¥120.00" << QStringLiteral("¥120.00");
    QTest::newRow("marked inside") << "合计¥5" << QStringLiteral("合计¥5");
}

void TestCardBubbles::priceText()
{
    QFETCH(QString, desc);
    QFETCH(QString, price);
    QCOMPARE(CHVChatViewItemOrder::priceText(desc), price);
    HVMessage quote = makeCard(9, { { QStringLiteral("linkDesc"), desc } });
    // Built directly, with no view and no layout: price() has to work from the message alone and
    // agree with the order card's static helper.
    CHVChatViewItemQuote item(&quote, new IChatViewTalkItemData(false, true, QString()));
    QCOMPARE(item.price(), price);
}

// "1" and "0" are turned into words; another value, such as 退款中, is expected back unchanged.
void TestCardBubbles::payState_data()
{
    QTest::addColumn<QString>("isPay");
    QTest::addColumn<QString>("text");
    QTest::newRow("paid") << "1" << QStringLiteral("已支付");
    QTest::newRow("unpaid") << "0" << QStringLiteral("未支付");
    QTest::newRow("other") << "退款中" << QStringLiteral("退款中");
}

void TestCardBubbles::payState()
{
    QFETCH(QString, isPay);
    QFETCH(QString, text);
    // linkDesc is set as well, so the row also shows that the price doesn't depend on the payment
    // state.
    HVMessage order = makeCard(10, { { QStringLiteral("isPay"), isPay }, { QStringLiteral("linkDesc"), "120.00" } });
    CHVChatViewItemOrder item(&order, new IChatViewTalkItemData(false, true, QString()));
    QCOMPARE(item.payState(), text);
    QCOMPARE(item.price(), QStringLiteral("¥120.00"));
}

void TestCardBubbles::orderLinkAndToolTip()
{
    HVMessage order = makeCard(10,
        { { QStringLiteral("linkTitle"), QStringLiteral("刹车片 x4") }, { QStringLiteral("linkDesc"), "120.00" },
            { QStringLiteral("isPay"), "1" } });
    Placed placed(&order);
    auto* item = static_cast<CHVChatViewItemOrder*>(placed.item);
    QCOMPARE(placed.press(item->linkRect().center()), 4);
    // The price line carries the title as tool tip; the title itself none.
    QCOMPARE(placed.hover(item->priceRect().center()), QStringLiteral("刹车片 x4"));
    // One price line's height above its centre lies the title. The hover before this one set a
    // tool tip, so the order matters: this one checks that the old text is cleared.
    QCOMPARE(placed.hover(item->priceRect().center() - QPointF(0, item->priceRect().height())), QString());
}

void TestCardBubbles::inquiryLongTitle()
{
    // Eighty wide letters can't fit on two lines of a card 240 wide, which forces the elision.
    const QString title = QString(80, QLatin1Char('w'));
    HVMessage inquiry = makeCard(8, { { QStringLiteral("linkTitle"), title } });
    Placed placed(&inquiry);
    auto* item = static_cast<CHVChatViewItemInquiry*>(placed.item);
    const QStringList lines = item->titleLines();
    QCOMPARE(lines.size(), 2);
    // The first line is an unchanged piece of the title; the elision shows on the second line
    // alone.
    QVERIFY(title.startsWith(lines.first()));
    // Qt elides with the single character U+2026, or with three dots if the font lacks it, so
    // either ending passes.
    QVERIFY(lines.at(1).endsWith(QChar(0x2026)) || lines.at(1).endsWith(QStringLiteral("...")));
    QCOMPARE(placed.press(item->linkRect().center()), 4);

    // A title that fits must give a list of one line, without an empty second one.
    HVMessage shortOne = makeCard(8, { { QStringLiteral("linkTitle"), QStringLiteral("询价") } });
    Placed second(&shortOne);
    QCOMPARE(static_cast<CHVChatViewItemInquiry*>(second.item)->titleLines(), QStringList { QStringLiteral("询价") });
}

void TestCardBubbles::quoteAndGoodsLinks()
{
    HVMessage quote = makeCard(9, { { QStringLiteral("linkTitle"), QStringLiteral("报价 A") } });
    Placed q(&quote);
    auto* quoteItem = static_cast<CHVChatViewItemQuote*>(q.item);
    QCOMPARE(q.press(quoteItem->linkRect().center()), 4);
    // Here the title's own rectangle carries the tool tip, unlike the order card, where the price
    // line does.
    QCOMPARE(q.hover(quoteItem->cardTitleRect().center()), QStringLiteral("报价 A"));

    // Not downloaded (and an unsafe key never read): the goods icon.
    HVMessage goods = makeCard(11,
        { { QStringLiteral("linkTitle"), QStringLiteral("机油") },
            { QStringLiteral("linkImg"), QStringLiteral("../../etc/passwd") } });
    Placed g(&goods);
    auto* goodsItem = static_cast<CHVChatViewItemGoods*>(g.item);
    QVERIFY(!goodsItem->hasGoodsImage());
    QCOMPARE(g.press(goodsItem->linkRect().center()), 4);
    QCOMPARE(g.hover(goodsItem->cardTitleRect().center()), QStringLiteral("机油"));
}

void TestCardBubbles::contactCard()
{
    HVMessage card = makeCard(13,
        { { QStringLiteral("buId"), QStringLiteral("nobody-known") },
            { QStringLiteral("name"), QStringLiteral("王五") }, { QStringLiteral("businessName"), QString() } });
    Placed placed(&card);
    auto* item = static_cast<CHVChatViewItemCard*>(placed.item);
    QCOMPARE(item->avatarPath(), QString());
    // The name and the business name are joined by "-", and the separator stays when the business
    // name is empty.
    QCOMPARE(item->nameLine(), QStringLiteral("王五-"));
    // The contact card raises its own code 14 instead of the 4 raised by the links of the other
    // cards.
    QCOMPARE(placed.press(item->linkRect().center()), 14);
}

void TestCardBubbles::packPressAnywhere()
{
    HVMessage pack = makeCard(15,
        { { QStringLiteral("linkTitle"), QStringLiteral("聊天记录") },
            { QStringLiteral("linkDesc"), QStringLiteral("3 条") } });
    Placed placed(&pack);
    const QRectF b = placed.item->getContentRect();
    // The whole card reacts, not a link inside it. The corners are tested two pixels in, so that
    // the points lie inside the rectangle and not on its edge.
    QCOMPARE(placed.press(b.topLeft() + QPointF(2, 2)), 15);
    QCOMPARE(placed.press(b.center()), 15);
    QCOMPARE(placed.press(b.bottomRight() - QPointF(2, 2)), 15);
    QCOMPARE(static_cast<CHVChatViewItemPack*>(placed.item)->title(), QStringLiteral("聊天记录"));
}

// A leading "我：" means the card's sender, so a receiver must see the sender's name in its place.
// U+2068 and U+2069 isolate the name, so that its writing direction can't disturb the text around
// it.
void TestCardBubbles::packNamesItsWriter_data()
{
    QTest::addColumn<QString>("sender");
    QTest::addColumn<QString>("desc");
    QTest::addColumn<QString>("shown");

    // 1001 is the reader; the card's sender 2002 wrote it as 张伟.
    QTest::newRow("sender's own line, to a receiver") << "2002" << "我：发票随货。" << "\u2068张伟\u2069：发票随货。";
    // The reader is the sender here, so "我" is still right and the line stays.
    QTest::newRow("sender's own line, to the sender") << "1001" << "我：发票随货。" << "我：发票随货。";
    QTest::newRow("another's line") << "2002" << "【新消息】王芳：好的" << "【新消息】王芳：好的";
    // Only a "我：" at the very start is replaced; here it follows another writer's name and is part
    // of the text.
    QTest::newRow("我 inside the text") << "2002" << "【新消息】王芳：我：好" << "【新消息】王芳：我：好";
    QTest::newRow("no lines chosen") << "2002" << "" << "";
}

void TestCardBubbles::packNamesItsWriter()
{
    QFETCH(QString, sender);
    QFETCH(QString, desc);
    QFETCH(QString, shown);
    HVMessage pack = makeCard(15,
        { { QStringLiteral("linkTitle"), QStringLiteral("张伟-王芳聊天记录") }, { QStringLiteral("linkDesc"), desc } });
    // Replaces the 2002 from makeCard, and must come before Placed, which creates the bubble from
    // the message.
    pack.setSenderId(sender);
    // Where the codec puts the sender's name of a received body.
    pack.setExtendParam(QStringLiteral("nick"), QStringLiteral("张伟"), QStringLiteral("business"));
    Placed placed(&pack);
    QCOMPARE(static_cast<CHVChatViewItemPack*>(placed.item)->description(), shown);
}

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included after it.
QTEST_MAIN(TestCardBubbles)
#include "tst_cardbubbles.moc"
