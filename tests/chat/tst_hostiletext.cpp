// Texts of other users and of the server (names, previews, tags, card fields,
// menu names, reply messages, login errors, announcement titles, bubble tool
// tips) on every surface that shows them: each shows the text as it stands,
// never as markup, and never loads what markup names. A
// label that took `<img src=/dev/zero>` for rich text would read that file
// for ever on the GUI thread.
#include "Announcement.h"
#include "AnnouncementBody.h"
#include "ApiResponse.h"
#include "ApiServiceBase.h"
#include "BubbleFixture.h"
#include "CCardsIntroducePage.h"
#include "CChatViewBase.h"
#include "CCompanyNameItemWidget.h"
#include "CHVEditTable.h"
#include "CHVList.h"
#include "CHVListItem.h"
#include "CHVMessageBoxPri.h"
#include "CHVTreeItem.h"
#include "CListItemWidgetData.h"
#include "ChatMessage.h"
#include "ChatViewItemFactory.h"
#include "CPayrollWnd.h"
#include "CPushButtonVipRenewObj.h"
#include "DealMsgItemWidget.h"
#include "ChatListItemWidget.h"
#include "ChatRoomItemWidget.h"
#include "ChatRoomOrganItemWidget.h"
#include "ChatSession.h"
#include "EnclosureWidget.h"
#include "FakeRestServer.h"
#include "HVEventMessage.h"
#include "HVConfiger.h"
#include "HVItemWidget.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUiHelper.h"
#include "HVUser.h"
#include "IContextService.h"
#include "MsgPhoneWnd.h"
#include "MsgReadOrganItemWidget.h"
#include "MsgReadUserItemWidget.h"
#include "PaymentInfo.h"
#include "PickerCandidates.h"
#include "PushMessage.h"
#include "QIconMenuButton.h"
#include "QuickReply.h"
#include "QuickReplyItemWidget.h"
#include "QuoteUserItemWidget.h"
#include "ServicePhoneWnd.h"
#include "SessionData.h"
#include "TestHome.h"
#include "UserItemWidget.h"
#include "frmlogin.h"

#include <QAbstractButton>
#include <QGraphicsScene>
#include <QGraphicsSceneHoverEvent>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMutex>
#include <QTextDocument>
#include <QTextEdit>
#include <QTreeWidget>
#include <QtCore/private/qabstractfileengine_p.h>
#include <QtCore/private/qfsfileengine_p.h>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Looks the service up on each call and keeps no pointer, since the platform is not initialised
// until initTestCase has run.
IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// Sees every file that markup could make Qt open: the bait picture and
// /dev/zero. While armed it records them and hands out a file that does not
// exist, so a fault fails the test at once instead of hanging it.
class FileWatch final : public QAbstractFileEngineHandler
{
public:
    // The bait is matched as a substring of the file name, so passing a directory path covers
    // everything inside it. The base class enters the handler in Qt's list on construction, and it
    // starts unarmed, so creating it changes no file access yet.
    explicit FileWatch(const QString& bait)
        : m_bait(bait)
    {
    }

    // Qt asks its registered handlers for an engine before it falls back on the real file system.
    // Returning null means "not mine", and the file then opens as usual; this is what happens to
    // fonts, styles and settings even while the watch is armed.
    QAbstractFileEngine* create(const QString& fileName) const override
    {
        QMutexLocker lock(&m_mutex);
        if (!m_armed || (!fileName.contains(m_bait) && !fileName.contains(QLatin1String("/dev/zero"))))
            return nullptr;
        m_opened << fileName;
        // The caller takes ownership of the engine. The list has already grown by one here, so the
        // first recorded file is sent to "/nonexistent-1". The engine is built directly, without
        // another handler lookup, so the held mutex is not locked a second time.
        return new QFSFileEngine(QStringLiteral("/nonexistent-%1").arg(m_opened.size()));
    }

    // Clears the list in both directions: arming starts a row with no leftovers, and disarming
    // throws the record away. So opened() has to be read before arm(false).
    void arm(bool on)
    {
        QMutexLocker lock(&m_mutex);
        m_armed = on;
        m_opened.clear();
    }

    QStringList opened() const
    {
        QMutexLocker lock(&m_mutex);
        return m_opened;
    }

private:
    const QString m_bait;
    // Mutable because create() is const in the base class and yet has to lock and record. The lock
    // is needed since files may be opened from other threads than the one that runs the test.
    mutable QMutex m_mutex;
    mutable QStringList m_opened;
    bool m_armed = false;
};

// What a user sees of `text` in a label of `format`; tool tips are AutoText.
// A rich text is laid out as Qt would, which loads its images.
QString shownText(const QString& text, Qt::TextFormat format)
{
    // Qt::mightBeRichText decides for AutoText as the widgets themselves do. "A & B" is plain,
    // "<b>x</b>" is rich, and "&lt;b&gt;" is rich as well, because an escaped bracket is enough
    // for Qt to take the text for markup.
    const bool rich = format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text));
    if (!rich)
        return text;
    QTextDocument document;
    document.setHtml(text);
    // The size itself is not wanted: asking for it forces the layout, and it is the layout that
    // fetches images. Without this call a picture in a tool tip could go unnoticed by the watch.
    document.size();
    // Tags are gone and entities resolved here, so "<b>Wang</b> Fang" comes back as "Wang Fang"
    // and no longer equals what went in. The tests detect markup by this difference.
    return document.toPlainText();
}

// One text found on a surface: `raw` is what the widget holds, `text` what the user reads, and
// `where` names the widget in failure messages. Equal `raw` and `text` mean that nothing was
// interpreted.
struct Shown
{
    QString where;
    QString raw;
    QString text;
};

// Every text the surface shows: labels, buttons, edits and tool tips.
QList<Shown> shownTexts(QWidget* root, const QStringList& itemTips)
{
    QList<Shown> out;
    // findChildren returns descendants only, so the root is added by hand. It matters where the
    // root is itself the label, as with the bubble title.
    QList<QWidget*> widgets { root };
    widgets += root->findChildren<QWidget*>();
    for (QWidget* w : qAsConst(widgets)) {
        const QString name = QString::fromLatin1(w->metaObject()->className()) + QLatin1Char(' ') + w->objectName();
        // Buttons and line edits have no rich text, so both fields are the same for them. A text
        // edit gives its HTML as `raw`, in which a typed "<" is escaped; a markup text is
        // therefore not found in `raw`, and the edit is judged by its plain text alone.
        if (auto* label = qobject_cast<QLabel*>(w))
            out << Shown { name, label->text(), shownText(label->text(), label->textFormat()) };
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            out << Shown { name, button->text(), button->text() };
        else if (auto* edit = qobject_cast<QLineEdit*>(w))
            out << Shown { name, edit->text(), edit->text() };
        else if (auto* edit = qobject_cast<QTextEdit*>(w))
            out << Shown { name, edit->toHtml(), edit->toPlainText() };
        // Kept apart from the chain above, since a widget of any class may have a tool tip besides
        // its text.
        if (!w->toolTip().isEmpty())
            out << Shown { name + QStringLiteral(" tool tip"), w->toolTip(), shownText(w->toolTip(), Qt::AutoText) };
    }
    for (const QString& tip : itemTips)
        out << Shown { QStringLiteral("item tool tip"), tip, shownText(tip, Qt::AutoText) };
    return out;
}

// What a builder hands to the test. The root owns the widgets and is destroyed with the surface at
// the end of each row; tips of items are copied as strings, so the items may be gone by then.
struct Surface
{
    std::unique_ptr<QWidget> root;
    QStringList itemTips; // tool tips of items that are no widgets
};

using Builder = std::function<Surface(const QString& text)>;

// Shared by the builders so that each call makes new ids. Users and sessions stay in the context
// after a row ends, and a repeated id would meet the entry of an earlier row.
int g_serial = 0;

// A user of the context whose names are all `text`.
QString hostileUser(const QString& text)
{
    HVUser user;
    // Pads the number to five digits: the first call gives "900001", the twelfth "900012".
    const QString id = QStringLiteral("9%1").arg(++g_serial, 5, 10, QLatin1Char('0'));
    user.setID(id);
    user.setNick(text);
    user.setName(text);
    user.setOrgsName(text);
    user.setOrgId(QStringLiteral("77"));
    user.setExtendParam(QStringLiteral("userId"), 52, QStringLiteral("business"));
    ctx()->OnAddUser(user);
    return id;
}

// Takes ownership of a widget whose texts can all be found by walking its children, hence the
// empty list of item tips.
template <typename W>
Surface only(W* widget)
{
    return Surface { std::unique_ptr<QWidget>(widget), {} };
}

// A bubble of a message of `type` whose title and file name are `text`, with
// every tool tip it shows when hovered anywhere, as the view would hover it.
Surface bubble(unsigned int type, const QString& text)
{
    HVMessage message;
    message.setID(QStringLiteral("hostile_bubble%1").arg(++g_serial));
    message.setType(type);
    message.setSenderId(QStringLiteral("2002"));
    message.setTime(1765600000000ULL);
    message.setIsShow(true);
    ChatMessage chat(message);
    chat.setContentParam(QStringLiteral("linkTitle"), text);
    chat.setName(text);
    chat.setFileState(2);

    auto* view = new BubbleView;
    // The surface owns the view from here on, so the early return below does not leak it. The view
    // also outlives the bubble that points to it, because the scene is a local and takes the
    // bubble along when the function ends.
    Surface surface { std::unique_ptr<QWidget>(view), {} };
    QGraphicsScene scene; // owns the bubble, and goes before the message
    CHVChatViewItem* item = createChatViewItem(&message);
    if (!item)
        return surface;
    scene.addItem(item);
    item->setChatView(view);
    ::layout(item, 600);
    paintItem(item);
    // Read after the layout, which settles the size of the bubble.
    const QRectF area = item->boundingRect();
    // Walks a grid with a step of 3, as the tip may depend on the part under the mouse. An area
    // 100 wide is visited at x = 0, 3, and so on up to 99, which makes 34 points a line; a tip met
    // at many points is kept once.
    for (qreal y = area.top(); y < area.bottom(); y += 3) {
        for (qreal x = area.left(); x < area.right(); x += 3) {
            QGraphicsSceneHoverEvent hover(QEvent::GraphicsSceneHoverMove);
            hover.setPos(QPointF(x, y));
            // The item may read the position in its own coordinates or in those of the scene, so
            // the event carries both for the same point.
            hover.setScenePos(item->mapToScene(QPointF(x, y)));
            scene.sendEvent(item, &hover);
            if (!item->toolTip().isEmpty() && !surface.itemTips.contains(item->toolTip()))
                surface.itemTips << item->toolTip();
        }
    }
    return surface;
}

// The data rows carry an index into this list, since an int is a type test columns take without
// registration. The list is built on the first call and keeps its order, so an index means the
// same surface in the data function and in the test. Each row runs its builder afresh.
const QList<QPair<const char*, Builder>>& surfaces()
{
    static const QList<QPair<const char*, Builder>> list {
        { "conversation row",
            [](const QString& text) {
                const QString id = QStringLiteral("jzt_1_hostile%1").arg(++g_serial);
                HVSession session;
                session.setID(id);
                session.setName(text);
                HVSession* stored = ctx()->OnAddSession(session);
                ChatSession(stored).setUnionName(text);
                HVMessage m;
                m.setID(id + QStringLiteral("_m"));
                m.setType(2);
                m.setSenderId(QStringLiteral("2002"));
                m.setExtendParam(QStringLiteral("text"), text, QStringLiteral("business_content"));
                stored->addMessage(m);
                // The last message is fetched back from the session by its id, so it has to be
                // added first. The address of `m` would not do, as `m` dies when the lambda
                // returns.
                stored->setLastMessage(stored->getMessage(m.getID()));
                auto* list = new CHVList;
                list->setItemData(new CListItemWidgetData);
                list->resize(300, 400);
                auto* row = new ChatListItemWidget;
                list->addListItem(row)->setSessionID(id);
                list->show();
                row->resize(260, 60);
                row->updateContent();
                return only(list);
            } },
        { "chat title, one line",
            [](const QString& text) {
                auto* panel = new CChatViewBase(nullptr, QStringLiteral("jzt_1_hostile_title"));
                panel->setTitleLines({ text }, text);
                return only(panel);
            } },
        { "chat title, four lines",
            [](const QString& text) {
                auto* panel = new CChatViewBase(nullptr, QStringLiteral("jzt_1_hostile_title"));
                panel->setTitleLines({ text, text, text, text }, QString());
                return only(panel);
            } },
        { "chat input after a quick reply",
            [](const QString& text) {
                QuickReply reply;
                reply.id = 4711;
                reply.shortcut = QStringLiteral("q");
                reply.content = text;
                // Selecting a reply passes only its id, so the reply must already be in the
                // session data under the same 4711.
                SessionData::setQuickReplies({ reply });
                auto* panel = new CChatViewBase(nullptr, QStringLiteral("jzt_1_hostile_title"));
                panel->OnSelQuickReply(4711);
                return only(panel);
            } },
        { "room member", [](const QString& text) {
             return only(new ChatRoomItemWidget(QStringLiteral("jzt_1_room"), hostileUser(text), true));
         } },
        { "room organisation", [](const QString& text) {
             return only(new ChatRoomOrganItemWidget(QStringLiteral("jzt_1_room"), QStringLiteral("77"), text, true));
         } },
        { "read receipt member", [](const QString& text) { return only(new MsgReadUserItemWidget(hostileUser(text))); } },
        { "read receipt organisation",
            [](const QString& text) { return only(new MsgReadOrganItemWidget(text, true)); } },
        { "quote member", [](const QString& text) { return only(new QuoteUserItemWidget(hostileUser(text))); } },
        { "quick reply",
            [](const QString& text) {
                auto* row = new QuickReplyItemWidget;
                row->setQuickReply(text, text);
                return only(row);
            } },
        { "message box",
            [](const QString& text) {
                return only(new CHVMessageBoxPri(
                    nullptr, CHVMessageBox::Information, text, text, CHVMessageBox::Ok, CHVMessageBox::NoButton, true, false));
            } },
        { "trade reminder with a link",
            [](const QString& text) {
                // A web address makes its content the label's own markup.
                PushMessage push;
                // The text stands on both sides of the address, so the part before the link and
                // the part after it are both tested.
                push.loadMap({ { QStringLiteral("seq"), QStringLiteral("hostile") }, { QStringLiteral("noticeType"), 100 },
                    { QStringLiteral("busiType"), QStringLiteral("INQ_S_001") }, { QStringLiteral("title"), text },
                    { QStringLiteral("content"), text + QStringLiteral(" https://127.0.0.1:9/a ") + text } });
                return only(new DealMsgItemWidget(push));
            } },
        { "pay card",
            [](const QString& text) {
                auto* card = new CPayrollWnd(2);
                PaymentInfo order;
                order.id = 1;
                order.fee = 5;
                order.describe = text;
                card->setPaymentInfo(hostileUser(text), order, 10, text, 1);
                return only(card);
            } },
        { "menu button",
            [](const QString& text) {
                auto* button = new QIconMenuButton;
                button->SetText(text, QString(), QString(), QString());
                return only(button);
            } },
        { "own card",
            [](const QString& text) {
                // This is the context's own user and not a copy, so the names set here stay in
                // place for the rows that follow.
                HVUser* me = ctx()->GetMySelf();
                me->setName(text);
                me->setPhone(text);
                me->setOrgName(text);
                auto* card = new CCardsIntroducePage;
                card->updateUserInfo();
                return only(card);
            } },
        { "company row",
            [](const QString& text) {
                auto* row = new CCompanyNameItemWidget;
                row->setCompanyInfo({ QString(), text, text });
                return only(row);
            } },
        { "attachment",
            [](const QString& text) {
                auto* attachment = new EnclosureWidget;
                attachment->setEnclosure(QString(), text);
                return only(attachment);
            } },
        { "phone popup",
            [](const QString& text) {
                auto* popup = new MsgPhoneWnd;
                popup->setPhone(text);
                return only(popup);
            } },
        { "service phone",
            [](const QString& text) {
                auto* window = new ServicePhoneWnd;
                window->setTexts({ text, text + QLatin1Char('$') + text });
                return only(window);
            } },
        { "renewal tile",
            [](const QString& text) {
                auto* tile = new CPushButtonVipRenewObj;
                tile->setRenewInfo(text, 12);
                return only(tile);
            } },
        { "list row title",
            [](const QString& text) {
                auto* row = new HVItemWidget;
                row->initItem(1, QStringLiteral("1"), text);
                return only(row);
            } },
        { "tree and table cells",
            [](const QString& text) {
                auto* table = new CHVEditTable;
                table->setColumnCount(1);
                table->setRowCount(1);
                table->onEndEditSetData(0, 0, text, -1);
                auto* tree = new QTreeWidget;
                auto* item = new CHVTreeItem(tree);
                item->setItemToolTip(text);
                // The tips are copied out here, before the tree is deleted and its item with it.
                // The table stays alive as the root, so its own widgets are searched too.
                Surface surface { std::unique_ptr<QWidget>(table), { table->item(0, 0)->toolTip(), item->toolTip(0) } };
                delete tree;
                return surface;
            } },
        { "login error",
            [](const QString& text) {
                // The server's "retMsg" of a refused login.
                auto* login = new frmlogin(frmlogin::Options { { QStringLiteral("skip_update") }, QString() });
                HVEventMessage reply;
                reply.setInfoString(text);
                login->OnNotify(2, reply);
                return only(login);
            } },
        { "announcement title",
            [](const QString& text) {
                auto* bar = new Announcement;
                // Small enough that no title of the table is cut short.
                QFont font = bar->titleLabel()->font();
                font.setPixelSize(2);
                bar->titleLabel()->setFont(font);
                auto* reply = new ApiResponse<AnnouncementBody>;
                reply->setSuccess(true);
                AnnouncementInfo item;
                item.id = 1;
                item.title = text;
                reply->body.announcements = { item };
                // The slot is called by hand with a finished reply, so the title does not depend
                // on an answer from the fake server.
                bar->on_apiGetJztAnnouncementList_finished(reply);
                return only(bar);
            } },
        { "file bubble", [](const QString& text) { return bubble(6, text); } },
        { "inquiry bubble", [](const QString& text) { return bubble(8, text); } },
        { "quote bubble", [](const QString& text) { return bubble(9, text); } },
        { "order bubble", [](const QString& text) { return bubble(10, text); } },
        { "goods bubble", [](const QString& text) { return bubble(11, text); } },
    };
    return list;
}

// Surfaces that show a name of another user's choosing.
const QList<QPair<const char*, Builder>>& nameSurfaces()
{
    // Kept apart from surfaces() because another rule is tested: names have to come out isolated
    // and stripped of control characters, not unchanged.
    static const QList<QPair<const char*, Builder>> list {
        { "conversation row: title and the sender of the last line",
            [](const QString& text) {
                const QString id = QStringLiteral("jzt_1_named%1").arg(++g_serial);
                HVSession session;
                session.setID(id);
                session.setName(text);
                HVSession* stored = ctx()->OnAddSession(session);
                HVMessage m;
                m.setID(id + QStringLiteral("_m"));
                m.setType(2);
                m.setSenderId(QStringLiteral("2002"));
                // The sender's nick travels inside the message. The message text is a plain
                // "hello", so a match on this row can only come from the session name or from this
                // nick.
                m.setExtendParam(QStringLiteral("nick"), text, QStringLiteral("business"));
                m.setExtendParam(QStringLiteral("text"), QStringLiteral("hello"), QStringLiteral("business_content"));
                stored->addMessage(m);
                stored->setLastMessage(stored->getMessage(m.getID()));
                auto* list = new CHVList;
                list->setItemData(new CListItemWidgetData);
                // Twice as wide as the row in surfaces(), which has to hold less: a name cut short
                // would no longer match the expected one as a whole.
                list->resize(600, 400);
                auto* row = new ChatListItemWidget;
                list->addListItem(row)->setSessionID(id);
                list->show();
                row->resize(560, 60);
                row->updateContent();
                return only(list);
            } },
        { "chat title, one line",
            [](const QString& text) {
                auto* panel = new CChatViewBase(nullptr, QStringLiteral("jzt_1_named_title"));
                panel->setTitleLines({ text }, text);
                return only(panel);
            } },
        { "chat title, organisation and name",
            [](const QString& text) {
                auto* panel = new CChatViewBase(nullptr, QStringLiteral("jzt_1_named_title"));
                panel->setTitleLines({ text, text, text, text }, QString());
                return only(panel);
            } },
        { "room member", [](const QString& text) {
             return only(new ChatRoomItemWidget(QStringLiteral("jzt_1_room"), hostileUser(text), true));
         } },
        { "read receipt member", [](const QString& text) { return only(new MsgReadUserItemWidget(hostileUser(text))); } },
        { "quote picker", [](const QString& text) { return only(new QuoteUserItemWidget(hostileUser(text))); } },
        { "member picker",
            [](const QString& text) {
                const QString id = hostileUser(text);
                // The pointer is dereferenced without a check, which holds because hostileUser has
                // just added this very id.
                return only(new UserItemWidget(id, colleagueRowText(*ctx()->GetUser(id), QStringLiteral("#999999"))));
            } },
        { "bubble title",
            [](const QString& text) {
                // The line the bubble paints above itself, put in a label.
                auto* access = new FakeAccess;
                access->nick = text;
                access->organ = text;
                // Declared before the scene, so it is destroyed after it: the scene deletes the
                // bubble first, and the bubble never outlives the view it points to. Only the
                // title leaves the lambda, as a string held by the label.
                BubbleView view(0, access);
                QGraphicsScene scene;
                auto* item = new FixedTalk(nullptr, false, QSize(100, 30));
                scene.addItem(item);
                item->setChatView(&view);
                return only(new QLabel(item->titleText()));
            } },
    };
    return list;
}

} // namespace

// The cases share one platform, one server and one bait picture, set up once in initTestCase. Each
// test method runs once for every row of the _data method of the same name.
class TestHostileText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void shownAsItStands_data();
    void shownAsItStands();
    void plainToolTip_data();
    void plainToolTip();
    void namesShowIsolated_data();
    void namesShowIsolated();

private:
    // The first member, so it is built before the server and the bait directory and destroyed
    // after them.
    TestHome m_home;
    FakeRestServer m_rest;
    QTemporaryDir m_baitDir;
    QString m_bait;
    std::unique_ptr<FileWatch> m_watch;
};

void TestHostileText::initTestCase()
{
    // The order counts: the server has to listen before its address can be read, the address is
    // set before the platform starts, and the context is used only after init().
    QVERIFY(m_rest.start());
    ApiServiceBase::RetryInterval = 0;
    HVConfiger::instance()->setApiUrl(m_rest.baseUrl() + QStringLiteral("/ctx/tks2/"));
    HVPlatform::instance()->init(nullptr, nullptr, nullptr);
    ctx()->GetMySelf()->setID(QStringLiteral("1001"));
    HVConfiger::instance()->setSingleGroup(QString());

    // A real picture, so that a label which took markup would show it.
    QVERIFY(m_baitDir.isValid());
    m_bait = m_baitDir.filePath(QStringLiteral("bait.png"));
    QImage picture(40, 40, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_bait));
    // Gets the directory and not the picture, so any file below it counts as bait. It is created
    // last and unarmed, so saving the picture above is not recorded.
    m_watch = std::make_unique<FileWatch>(m_baitDir.path());
}

void TestHostileText::cleanupTestCase()
{
    // Destroying the handler takes it out of Qt's list, so files opened after the last test no
    // longer pass through it.
    m_watch.reset();
}

void TestHostileText::shownAsItStands_data()
{
    QTest::addColumn<int>("surface");
    QTest::addColumn<QString>("text");

    // Each text reads differently once it is taken for markup. The entity row has no tag at all,
    // yet would come out as "<b> & co". The bait path is known here because QtTest runs
    // initTestCase before it asks for data.
    const QList<QPair<const char*, QString>> texts {
        { "endless picture", QStringLiteral("<img src=/dev/zero>") },
        { "local picture", QStringLiteral("<img src=\"%1\">").arg(m_baitDir.filePath(QStringLiteral("bait.png"))) },
        { "bold", QStringLiteral("<b>Wang</b> Fang") },
        { "table", QStringLiteral("<table><tr><td>a</td><td>b</td></tr></table>") },
        { "link", QStringLiteral("<a href=\"http://127.0.0.1:9/\">click</a>") },
        { "entity", QStringLiteral("&lt;b&gt; &amp; co") },
    };
    // Crosses every surface with every text, which gives row names such as "room member: bold".
    for (int s = 0; s < surfaces().size(); ++s) {
        for (const auto& text : texts)
            QTest::addRow("%s: %s", surfaces().at(s).first, text.first) << s << text.second;
    }
}

void TestHostileText::shownAsItStands()
{
    QFETCH(int, surface);
    QFETCH(QString, text);

    // Armed before the surface is built, since a constructor or setter may already load a picture.
    m_watch->arm(true);
    Surface built = surfaces().at(surface).second(text);
    // Grows each side to the minimum and shrinks none: a list of 300 by 400 becomes 400 by 400.
    built.root->resize(built.root->size().expandedTo(QSize(400, 300)));
    built.root->show();
    built.root->grab(); // lays out and paints every label, as the screen would
    // Collected while the watch is still armed, because shownText lays out the tool tips here;
    // grab() paints none of them.
    const QList<Shown> shown = shownTexts(built.root.get(), built.itemTips);
    const QStringList opened = m_watch->opened();
    // Disarmed before the first check, since a failing QVERIFY2 returns at once and would leave
    // the watch armed for the next row.
    m_watch->arm(false);

    QVERIFY2(opened.isEmpty(), qPrintable(opened.join(QLatin1Char(' '))));
    // Two things are asked. A label holding "<b>Wang</b> Fang" as rich text shows "Wang Fang" and
    // fails the comparison. One that escapes the text holds "&lt;b&gt;Wang", is passed over by the
    // comparison, and has to show the original in order to count as found.
    bool found = false;
    for (const Shown& s : shown) {
        // Wherever the text went in, it comes out unchanged.
        if (s.raw.contains(text))
            QVERIFY2(s.text == s.raw, qPrintable(s.where + QStringLiteral(" shows ") + s.text));
        found = found || s.text.contains(text);
    }
    QVERIFY2(found, "the text is shown nowhere");
}

void TestHostileText::namesShowIsolated_data()
{
    QTest::addColumn<int>("surface");
    for (int s = 0; s < nameSurfaces().size(); ++s)
        QTest::addRow("%s", nameSurfaces().at(s).first) << s;
}

void TestHostileText::namesShowIsolated()
{
    QFETCH(int, surface);
    // Reorders what follows it, hides a letter, breaks the line.
    const QString name = QStringLiteral("娜\u202e-华东\u200b\n李\t总");
    // The override, the zero-width space, the line break and the tab are dropped and not replaced
    // by spaces. What is left stands between U+2068 and U+2069, which keep the direction of a name
    // from affecting the text around it.
    const QString shownName = QStringLiteral("\u2068娜-华东李总\u2069");

    Surface built = nameSurfaces().at(surface).second(name);
    built.root->resize(built.root->size().expandedTo(QSize(600, 300)));
    built.root->show();
    built.root->grab();
    bool found = false;
    for (const Shown& s : shownTexts(built.root.get(), built.itemTips)) {
        // Applies to every text of the surface, not only to those with the name, so a label with a
        // line break of its own would fail here too.
        for (const QChar c : { QChar(0x202e), QChar(0x200b), QChar('\n'), QChar('\t') })
            QVERIFY2(!s.text.contains(c), qPrintable(s.where + QStringLiteral(" shows ") + s.text));
        // One isolated showing is enough; the other texts only have to be free of the four
        // characters.
        found = found || s.text.contains(shownName);
    }
    QVERIFY2(found, "the name is shown nowhere isolated");
}

// `unchanged` tells whether PlainToolTip should return its input as it is, which holds for texts
// that Qt would not take for markup anyway.
void TestHostileText::plainToolTip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("unchanged");
    QTest::newRow("plain") << "Wang Fang" << true;
    QTest::newRow("ampersand alone") << "A & B" << true;
    // Qt looks for a tag only up to the first line break, so this text counts as plain although it
    // contains one.
    QTest::newRow("markup after a line break") << "line\n<b>x</b>" << true;
    QTest::newRow("tag") << "<b>x</b>" << false;
    QTest::newRow("entity") << "&lt;b&gt;" << false;
    // HTML folds line breaks and runs of spaces, so the tip has to keep the indent, the double
    // space and the empty line in some other form.
    QTest::newRow("lines and spaces") << "<i>a</i>\n  two  spaces\n\nend" << false;
}

void TestHostileText::plainToolTip()
{
    QFETCH(QString, text);
    QFETCH(bool, unchanged);
    const QString tip = PlainToolTip(text);
    // The first check asks whether the text was altered, the second whether a reader still sees
    // the original. "<b>x</b>" must differ from its tip and yet be read as "<b>x</b>".
    QCOMPARE(tip == text, unchanged);
    QCOMPARE(shownText(tip, Qt::AutoText), text);
}

// Creates the QApplication that the widgets need. The include after it is required because the
// Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TestHostileText)
#include "tst_hostiletext.moc"
