// Business notices end to end: the stand-in pushes a notice of each listed
// category to a logged-in user, and the running client lists its category's
// row with the unread badge and shows the notice's card in that category's
// list, on a real X server with the program's own plug-ins and windows; an
// invitation to the business group is answered from its card and joins; the
// news entry of the login's menu marks the community's news and shows its list.
#include "BusiGroupDlg.h"
#include "BusiGroupMsgItemWidget.h"
#include "CHVList.h"
#include "CHVListItem.h"
#include "CMsgChatList.h"
#include "CMsgChatPage.h"
#include "CTKSMainWindow.h"
#include "ChatListItemWidget.h"
#include "ChatSession.h"
#include "DealMsgItemWidget.h"
#include "DealMsgView.h"
#include "HVConfiger.h"
#include "HVNewsBrowser.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "IImAccountService.h"
#include "InProcessClient.h"
#include "NoticeTreeCard.h"
#include "NoticeTreeView.h"
#include "QIconMenuButton.h"
#include "StandinCommunity.h"
#include "TestHome.h"
#include "UnaskedBoxes.h"
#include "WhenWindowShown.h"
#include "WebEngine.h"
#include "frmlogin.h"

#include "CComboBoxLogin.h"
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QWebEnginePage>
#include <QtTest>

#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kStartMs = 60000;
constexpr int kStepMs = 30000;

struct Category
{
    int noticeType;
    const char* code;
    const char* page;
};

const Category kCategories[] = {
    { 100, "INQ_S_001", "pageDeal" },
    { 200, "8007", "pageBusiGroup" },
    { 300, "1202", "pageSystem" },
    { 500, "ORD_DFT_001", "pageDFT" },
    { 600, "PRO_S_002", "pageHCT" },
};

QString titleOf(int noticeType)
{
    return QStringLiteral("到货通知 %1").arg(noticeType);
}

// The titles of the cards a notification page shows.
QStringList cardTitles(QWidget* page)
{
    QStringList titles;
    if (auto* tree = qobject_cast<NoticeTreeView*>(page)) {
        for (QWidget* card : tree->items().keys())
            titles << static_cast<NoticeTreeCard*>(card)->pushMessage().title;
    } else if (auto* deal = qobject_cast<DealMsgView*>(page)) {
        for (QWidget* card : deal->items().keys())
            titles << static_cast<DealMsgItemWidget*>(card)->pushMessage().title;
    }
    return titles;
}

} // namespace

class TstNoticePush : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyCategoryIsListedWithItsBadge();
    void invitationIsAnsweredAndJoins();

private:
    QVariantMap push(const QVariantMap& param);

    TestHome m_home;
    StandinCommunity m_standin { QStringLiteral(STANDIN_PROGRAM) };
};

void TstNoticePush::initTestCase()
{
    QVERIFY2(m_standin.start(kStartMs), qPrintable(m_standin.report()));
    QVERIFY(m_standin.accounts().contains(QStringLiteral("zhangwei")));
    // What the run command writes into the client's configuration.
    QVERIFY(m_home.writeFile(QString::fromLatin1(HVConfiger::kConfigFile),
        QStringLiteral("[General]\nApiUrl=%1\nImCaFile=%2\nToolsHost=%3\n")
            .arg(m_standin.apiUrl(), m_standin.caFile(), m_standin.webUrl())
            .toUtf8()));
    InProcessClient::start(m_home.filePath(QString::fromLatin1(HVConfiger::kConfigFile)));
}

void TstNoticePush::cleanupTestCase()
{
    InProcessClient::stop();
    m_standin.stop();
}

QVariantMap TstNoticePush::push(const QVariantMap& param)
{
    return m_standin.push(param, kStepMs);
}

void TstNoticePush::everyCategoryIsListedWithItsBadge()
{
    {
        frmlogin login;
        QSignalSpy loaded(&login, &frmlogin::loginsLoaded);
        login.show();
        QVERIFY(loaded.count() > 0 || loaded.wait(kStepMs));
        login.comboBoxAccount->setEditText(QStringLiteral("zhangwei"));
        login.lineEditPass->setText(m_standin.password(QStringLiteral("zhangwei")));
        QTest::mouseClick(login.pushButtonLogin, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(login.result() == QDialog::Accepted, kStartMs);
    }
    // The menu the login gave: its news entry marks the news newer than the
    // list's first, and shows the community's news list.
    QVERIFY(!CTKSMainWindow::existingInstance());
    CTKSMainWindow* window = CTKSMainWindow::instance();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    CMsgChatPage* page = window->pageMsgPage();
    QVERIFY(page);
    CMsgChatList* list = page->chatList();
    QIconMenuButton* newsButton = page->newsButton();
    QVERIFY(newsButton);
    QCOMPARE(page->menuButton(QStringLiteral("1008")), newsButton);
    QVERIFY(newsButton->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(newsButton->GetMsgNum(), 1, kStepMs);
    // The 消息 tab counts the mark as it comes, before any chat is opened.
    auto* messagesTab = qobject_cast<QIconMenuButton*>(window->buttonsByLink().value(QStringLiteral("tkMsg")));
    QVERIFY(messagesTab);
    QTRY_COMPARE_WITH_TIMEOUT(messagesTab->GetMsgNum(), list->getUnreadTotal() + 1, kStepMs);
    QTest::mouseClick(newsButton, Qt::LeftButton);
    auto* news = qobject_cast<HVNewsBrowser*>(page->stack()->currentWidget());
    QVERIFY(news);
    QVERIFY(newsButton->isChecked());
    QCOMPARE(newsButton->GetMsgNum(), 0);
    // Shown, its page starts on a later turn of the event loop.
    QTRY_VERIFY_WITH_TIMEOUT(news->webPage(), kStepMs);
    const auto shownText = [news] {
        // Outlives a late answer.
        auto text = std::make_shared<QPair<bool, QString>>();
        news->webPage()->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
            [text](const QVariant& value) { *text = qMakePair(true, value.toString()); });
        if (!QTest::qWaitFor([text] { return text->first; }, 10000))
            return QString();
        return text->second;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(shownText().contains(QStringLiteral("新到一批刹车片")),
        qPrintable(news->webPage()->url().toString() + QLatin1Char('\n') + shownText()), kStepMs);
    QVERIFY(shownText().contains(QStringLiteral("周末仓库盘点")));
    // The notices reach a connected client only.
    QTRY_VERIFY_WITH_TIMEOUT(HVPlatform::instance()->getImAccountService()
            && HVPlatform::instance()->getImAccountService()->IsActive(),
        kStartMs);

    for (const Category& category : kCategories) {
        const QVariantMap notice { { "noticeType", category.noticeType }, { "busiType", category.code },
            { "title", titleOf(category.noticeType) }, { "content", QStringLiteral("请查收") },
            { "params", QVariantMap { { "roomId", "" } } } };
        const QVariantMap result = push({ { "to", "zhangwei" }, { "notice", notice } });
        QVERIFY2(result.value(QStringLiteral("pushed")).toBool(), qPrintable(result.value("reason").toString()));
    }
    // A silent notice and a name nobody has: no row, and a plain refusal.
    QVERIFY(push({ { "to", "zhangwei" }, { "notice", QVariantMap { { "noticeType", 400 }, { "busiType", "X" } } } })
                .value("pushed")
                .toBool());
    QVERIFY(!push({ { "to", "nobody" }, { "notice", QVariantMap { { "noticeType", 100 } } } })
                 .value("pushed")
                 .toBool());

    for (const Category& category : kCategories) {
        const QString sessionId = QStringLiteral("pushSession_%1").arg(category.noticeType);
        QTRY_VERIFY2_WITH_TIMEOUT(list->findItemBySessionId(sessionId), qPrintable(sessionId), kStepMs);
        CHVListItem* row = list->findItemBySessionId(sessionId);
        // The row's widget comes with the list's next layout, or for the asking.
        QWidget* shownRow = row->getWidget();
        auto* rowWidget = dynamic_cast<ChatListItemWidget*>(shownRow);
        for (QWidget* child : shownRow ? shownRow->findChildren<QWidget*>() : QList<QWidget*> {}) {
            if (!rowWidget)
                rowWidget = dynamic_cast<ChatListItemWidget*>(child);
        }
        QVERIFY(rowWidget);
        QTRY_COMPARE_WITH_TIMEOUT(rowWidget->badge()->text(), QStringLiteral("1"), kStepMs);
        QVERIFY(rowWidget->badge()->isVisible());

        list->OnItemClicked(row);
        QWidget* shown = page->stack()->currentWidget();
        QCOMPARE(shown->objectName(), QString::fromLatin1(category.page));
        QTRY_VERIFY_WITH_TIMEOUT(cardTitles(shown).contains(titleOf(category.noticeType)), kStepMs);
        QCOMPARE(ChatSession::findSession(sessionId)->getInc(), 0u);
        QVERIFY(rowWidget->badge()->isHidden());
    }
    QVERIFY(!list->findItemBySessionId(QStringLiteral("pushSession_400")));
}

void TstNoticePush::invitationIsAnsweredAndJoins()
{
    // Logged in by the test before.
    CTKSMainWindow* window = CTKSMainWindow::instance();
    CMsgChatPage* page = window->pageMsgPage();
    CMsgChatList* list = page->chatList();
    const QString title = QStringLiteral("华东江南生意群");
    const QVariantMap params { { "grpId", m_standin.group().toInt() }, { "organName", "江南配件商行" },
        { "inviteOrganId", 102 }, { "inviteUserId", 1003 }, { "inviteEmpId", 1003 } };
    const QVariantMap notice { { "noticeType", 200 }, { "busiType", "8002" }, { "title", title },
        { "content", QStringLiteral("邀请您加入生意群") }, { "params", params } };
    const QVariantMap result = push({ { "to", "zhangwei" }, { "notice", notice } });
    QVERIFY2(result.value(QStringLiteral("pushed")).toBool(), qPrintable(result.value("reason").toString()));

    QTRY_VERIFY_WITH_TIMEOUT(list->findItemBySessionId(QStringLiteral("pushSession_200")), kStepMs);
    list->OnItemClicked(list->findItemBySessionId(QStringLiteral("pushSession_200")));
    auto* tree = qobject_cast<NoticeTreeView*>(page->stack()->currentWidget());
    QVERIFY(tree);
    BusiGroupMsgItemWidget* card = nullptr;
    const auto findCard = [tree, &card, &title] {
        for (QWidget* item : tree->items().keys()) {
            auto* found = qobject_cast<BusiGroupMsgItemWidget*>(item);
            if (found && found->pushMessage().title == title)
                card = found;
        }
        return card != nullptr;
    };
    QTRY_VERIFY_WITH_TIMEOUT(findCard(), kStepMs);
    auto* agree = card->findChild<QPushButton*>(QStringLiteral("pushButtonAgree"));
    auto* detail = card->findChild<QPushButton*>(QStringLiteral("pushButtonDetail"));
    QVERIFY(agree && detail);
    QCOMPARE(agree->text(), QStringLiteral("同意"));

    // The success box is the only box that may show.
    UnaskedBoxes boxes;
    boxes.watch();
    bool chosen = false;
    whenWindowShown<BusiGroupDlg>([&chosen](BusiGroupDlg* dialog) {
        // The role is asked once the group's page has loaded.
        QTRY_VERIFY_WITH_TIMEOUT(dialog->widgetRole->isVisible(), kStepMs);
        dialog->radioButtonBuyer->click();
        QVERIFY(dialog->pushButtonOk->isEnabled());
        dialog->pushButtonOk->click();
        chosen = true;
    });
    detail->click();
    QVERIFY(chosen);
    QTRY_VERIFY_WITH_TIMEOUT(
        m_standin.hasLine(
            QStringLiteral("group invitation accepted: zhangwei joins group %1 as buyer").arg(m_standin.group())),
        kStepMs);
    QTRY_COMPARE_WITH_TIMEOUT(boxes.texts(), QStringList { QStringLiteral("加入%1成功！").arg(title) }, kStepMs);
    QTRY_COMPARE_WITH_TIMEOUT(agree->text(), QStringLiteral("已同意"), kStepMs);
    QVERIFY(!agree->isEnabled());
}

int main(int argc, char** argv)
{
    initializeCef();
    QApplication app(argc, argv);
    TstNoticePush test;
    const int result = QTest::qExec(&test, argc, argv);
    shutdownCef();
    // A new IM connection may keep a pool thread reconnecting after the
    // platform's uninit: the pool would wait for it forever.
    std::fflush(nullptr);
    std::_Exit(result);
}
#include "tst_noticepush_x11.moc"
