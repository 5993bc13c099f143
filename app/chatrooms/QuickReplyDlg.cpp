#include "QuickReplyDlg.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "CPageWidget.h"
#include "ChatSession.h"
#include "QuickReplyBody.h"
#include "QuickReplyFrequencyBody.h"
#include "QuickReplyItemWidget.h"
#include "RoomTask.h"
#include "SessionData.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <algorithm>
#include <memory>

namespace {

constexpr auto kBlueButtonStyle = ".QPushButton{font:14px;color:white;background:#29A1F7;border:0px;border-radius:2px;}\n"
                                  ".QPushButton:hover{background-color:#4ab0fb;}\n"
                                  ".QPushButton:pressed{background-color:#2087d3;}";
constexpr auto kListStyle = "QListWidget{border:0px;}"
                            "QListWidget::item:hover{background-color:#E1EDF7;}"
                            "QListWidget::item:selected{background-color:#C6E3F8;}";
constexpr auto kSyncStyle = "QCheckBox{font:14px;color:#20a0ff;}"
                            "QCheckBox::indicator{width:20px;height:20px;}"
                            "QCheckBox::indicator,QCheckBox::indicator:unchecked,QCheckBox::indicator:checked"
                            "{image:url(:/Resources/msgpage/sync_nor.png);}"
                            "QCheckBox::indicator:pressed{image:url(:/Resources/msgpage/sync_hover.png);}";

// The counts are uploaded and the list fetched again, one after the other.
struct SyncReply
{
    ApiResponse<void*> upload;
    ApiResponse<QuickReplyBody> list;
};

} // namespace

QuickReplyDlg::QuickReplyDlg(const QString& sessionId, QWidget* parent)
    : CTKSDialogTemplate(parent)
    , m_sessionId(sessionId)
{
    setupUi();
    setTitle(QStringLiteral("快捷回复"));
    setFixedSize(420, 430);

    connect(pushButtonUpdate, &QCheckBox::clicked, this, &QuickReplyDlg::OnPushButtonUpdateClicked);
    connect(pushButtonSearch, &QPushButton::clicked, this, &QuickReplyDlg::OnPushButtonSearchClicked);
    connect(lineEditSearch, &QLineEdit::returnPressed, this, &QuickReplyDlg::OnPushButtonSearchClicked);
    connect(m_pageWidget, &CPageWidget::sgJumpToPage, this, &QuickReplyDlg::OnPageChanged);

    filterBy(QString());
}

void QuickReplyDlg::setupUi()
{
    auto* contentLayout = new QGridLayout(getParent());
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->setSpacing(0);
    m_form = new QWidget(getParent());
    m_form->setObjectName(QStringLiteral("QuickReplyDlg"));
    m_form->resize(418, 390);
    contentLayout->addWidget(m_form);

    gridLayout = new QGridLayout(m_form);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    lineEditSearch = new QLineEdit(m_form);
    lineEditSearch->setObjectName(QStringLiteral("lineEditSearch"));
    lineEditSearch->setMinimumHeight(30);
    lineEditSearch->setPlaceholderText(QStringLiteral("请输入代码或内容关键字搜索"));
    gridLayout->addWidget(lineEditSearch, 0, 0, 1, 3);

    pushButtonSearch = new QPushButton(QStringLiteral("搜索"), m_form);
    pushButtonSearch->setObjectName(QStringLiteral("pushButtonSearch"));
    pushButtonSearch->setFixedSize(60, 30);
    pushButtonSearch->setStyleSheet(QLatin1String(kBlueButtonStyle));
    gridLayout->addWidget(pushButtonSearch, 0, 3);

    m_listWidget = new QListWidget(m_form);
    m_listWidget->setObjectName(QStringLiteral("listWidget"));
    m_listWidget->setMinimumSize(400, 300);
    m_listWidget->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_listWidget->setStyleSheet(QLatin1String(kListStyle));
    gridLayout->addWidget(m_listWidget, 1, 0, 1, 4);

    pushButtonUpdate = new QCheckBox(QStringLiteral("同步数据"), m_form);
    pushButtonUpdate->setObjectName(QStringLiteral("pushButtonUpdate"));
    pushButtonUpdate->setFixedSize(90, 26);
    pushButtonUpdate->setCursor(Qt::PointingHandCursor);
    pushButtonUpdate->setStyleSheet(QLatin1String(kSyncStyle));
    gridLayout->addWidget(pushButtonUpdate, 2, 0, 1, 2);

    m_pageWidget = new CPageWidget(m_form);
    m_pageWidget->setObjectName(QStringLiteral("pageWidget"));
    m_pageWidget->setMinimumHeight(26);
    gridLayout->addWidget(m_pageWidget, 2, 2, 1, 2);
}

QList<QuickReply> QuickReplyDlg::filter(const QList<QuickReply>& replies, const QString& keyword)
{
    QList<QuickReply> kept;
    for (const QuickReply& reply : replies) {
        if (reply.shortcut.contains(keyword) || reply.content.contains(keyword))
            kept << reply;
    }
    std::stable_sort(kept.begin(), kept.end(), [](const QuickReply& a, const QuickReply& b) {
        if (a.useCountLastMonth != b.useCountLastMonth)
            return a.useCountLastMonth > b.useCountLastMonth;
        // A code that is no number counts as 0.
        const int na = a.shortcut.toInt();
        const int nb = b.shortcut.toInt();
        if (na != nb)
            return na < nb;
        return a.shortcut < b.shortcut;
    });
    return kept;
}

bool QuickReplyDlg::suggestionFor(const QString& sessionId, const QString& inputText, QuickReply* reply)
{
    if (!ChatSession::findSession(sessionId) || ChatSession::getSessionKind(sessionId) != ChatSessionService
        || !SessionData::isCustomerService() || !inputText.startsWith(QLatin1Char('\\')))
        return false;
    const QString code = inputText.mid(1);
    const QList<QuickReply> replies = SessionData::getQuickReplies();
    for (const QuickReply& candidate : replies) {
        if (candidate.shortcut == code) {
            if (reply)
                *reply = candidate;
            return true;
        }
    }
    return false;
}

void QuickReplyDlg::filterBy(const QString& keyword)
{
    m_listWidget->clear();
    m_replies = filter(SessionData::getQuickReplies(), keyword);
    for (int i = 0; i < m_replies.size() && i < kPageSize; ++i)
        addRow(m_replies.at(i));
    m_pageWidget->setPageInfo(m_replies.size(), kPageSize, 1);
}

void QuickReplyDlg::addRow(const QuickReply& reply)
{
    auto* item = new QListWidgetItem(m_listWidget);
    item->setSizeHint(QSize(400, 30));
    auto* row = new QuickReplyItemWidget(reply, m_listWidget);
    m_listWidget->setItemWidget(item, row);
    connect(row, &QuickReplyItemWidget::sgSendQuickReply, this, &QuickReplyDlg::sgSendQuickReply);
}

void QuickReplyDlg::OnPushButtonSearchClicked()
{
    filterBy(lineEditSearch->text());
}

void QuickReplyDlg::OnPageChanged(int page)
{
    m_listWidget->clear();
    const int first = (page - 1) * kPageSize;
    const int rows = m_pageWidget->getPageRowCount(page);
    for (int i = first; i >= 0 && i < first + rows && i < m_replies.size(); ++i)
        addRow(m_replies.at(i));
}

void QuickReplyDlg::OnPushButtonUpdateClicked()
{
    // The check box only looks like a button.
    pushButtonUpdate->setChecked(false);
    if (m_synchronising)
        return;
    m_synchronising = true;
    pushButtonUpdate->setEnabled(false);

    QuickReplyFrequencyBody body;
    const QMap<int, QuickReplyFrequency> counts = SessionData::getQuickReplyFrequencies();
    for (const QuickReplyFrequency& count : counts)
        body.replyList << count;

    startRoomTask<SyncReply>(
        this,
        [body](SyncReply* reply) {
            // Both replies are looked at here only; the user hears of no failure.
            reply->upload.quiet = true;
            reply->list.quiet = true;
            ApiService::instance()->uploadQuickReplyFrequency(body, &reply->upload);
            ApiService::instance()->getQuickReplies(QString(), &reply->list);
        },
        [this](void* data) { onSynchronised(data); });
}

void QuickReplyDlg::onSynchronised(void* data)
{
    std::unique_ptr<SyncReply> reply(static_cast<SyncReply*>(data));
    m_synchronising = false;
    pushButtonUpdate->setEnabled(true);
    const bool ok = reply->list.isSuccess();
    if (ok) {
        SessionData::setQuickReplies(reply->list.body.list);
        filterBy(QString());
    }
    emit sgSynchronised(ok);
}
