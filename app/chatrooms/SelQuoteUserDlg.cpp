#include "SelQuoteUserDlg.h"

#include "ApiService.h"
#include "CHVMessageBox.h"
#include "CLineEditSearch.h"
#include "ChatDialogStyles.h"
#include "ChatSession.h"
#include "EventMessageReceiver.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUser.h"
#include "IContextService.h"
#include "PinyinInitials.h"
#include "QuoteUserItemWidget.h"
#include "RoomTask.h"
#include "RosterProvider.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <memory>

namespace {

using SPReply = ApiResponse<SPInfo>;

constexpr uint kUserAdded = 12;
constexpr uint kUserUpdated = 14;

QPushButton* makeButton(const QString& name, const QString& text, const char* style, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setFixedSize(90, 30);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QString::fromLatin1(style));
    return button;
}

} // namespace

SelQuoteUserDlg::SelQuoteUserDlg(const QString& roomId, QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_universal>(parent)
    , m_roomId(roomId)
{
    buildForm();
    QMetaObject::connectSlotsByName(this);
    setTitle(QStringLiteral("选择报价对象"));
    setFixedSize(210, 520);

    // Members fetched in the background show up in one refill.
    m_refill = new QTimer(this);
    m_refill->setSingleShot(true);
    m_refill->setInterval(0);
    connect(m_refill, &QTimer::timeout, this, &SelQuoteUserDlg::fillTree);
    connect(EventMessageReceiver::instance(), &EventMessageReceiver::eventReceived, this, &SelQuoteUserDlg::onEvent);

    const QString room = roomId;
    startRoomTask<SPReply>(
        this, [room](SPReply* reply) { ApiService::instance()->getSPInfo(room, reply); },
        [this](void* data) { onApiGetSPFinished(data); });
}

SelQuoteUserDlg::~SelQuoteUserDlg() = default;

void SelQuoteUserDlg::buildForm()
{
    auto* host = new QVBoxLayout(getParent());
    host->setContentsMargins(0, 0, 0, 0);
    host->setSpacing(0);
    auto* form = new QWidget(getParent());
    form->setObjectName(QStringLiteral("SelQuoteUserDlg"));
    form->setStyleSheet(QStringLiteral("QScrollBar:vertical{width:7px;background:#F6F7F9;margin:0px;border:0px;}"
                                       "QScrollBar::handle:vertical{background:#D3DCE6;border-radius:3px;}"
                                       "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"));
    host->addWidget(form);

    auto* grid = new QGridLayout(form);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(6);
    grid->setContentsMargins(11, 11, 11, 11);

    m_search = new CLineEditSearch(form);
    m_search->setObjectName(QStringLiteral("lineEditSearch"));
    m_search->setFixedHeight(30);
    m_search->setPlaceholderText(QStringLiteral("搜索"));
    m_search->setStyleSheet(QStringLiteral("QLineEdit{background-color:#e8e8e8;border:1px solid #d3dce6;}"
                                           "QLineEdit:focus{background-color:#ffffff;border:1px solid #20a0ff;}"));
    grid->addWidget(m_search, 0, 0, 1, 2);

    m_tree = new QTreeWidget(form);
    m_tree->setObjectName(QStringLiteral("treeWidgetQuoteUserList"));
    m_tree->setHeaderHidden(true);
    m_tree->setIndentation(0);
    m_tree->setRootIsDecorated(false);
    m_tree->setItemsExpandable(false);
    m_tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_tree->setDropIndicatorShown(false);
    m_tree->setStyleSheet(QStringLiteral("QTreeWidget{background:transparent;border:0px;outline:0px;}"
                                         "QTreeWidget::item:hover{background-color:#E1EDF7;}"
                                         "QTreeWidget::item:selected{background-color:#C6E3F8;}"));
    grid->addWidget(m_tree, 1, 0, 1, 2);

    m_ok = makeButton(QStringLiteral("pushButtonOk"), QStringLiteral("确定"), qss_chat_button_blue, form);
    m_ok->setDefault(true);
    grid->addWidget(m_ok, 2, 0);
    m_cancel = makeButton(QStringLiteral("pushButtonCancel"), QStringLiteral("取消"), qss_chat_button_white, form);
    grid->addWidget(m_cancel, 2, 1);
}

void SelQuoteUserDlg::onApiGetSPFinished(void* respon)
{
    std::unique_ptr<SPReply> reply(static_cast<SPReply*>(respon));
    if (reply->isSuccess())
        m_spInfo = reply->body;
    fillTree();
}

void SelQuoteUserDlg::on_lineEditSearch_textChanged(QString text)
{
    Q_UNUSED(text)
    fillTree();
}

void SelQuoteUserDlg::onEvent(uint type, HVEventMessage msg)
{
    if ((type == kUserAdded || type == kUserUpdated) && m_pending.contains(msg.getID()))
        m_refill->start();
}

void SelQuoteUserDlg::fillTree()
{
    HVSession* session = ChatSession::findSession(m_roomId);
    if (!session)
        return;
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    const QString myOrganisation = me ? me->getOrgId() : QString();
    const QString filter = m_search->text();

    struct Group
    {
        QString name;
        QStringList ids;
    };
    QMap<QString, Group> groups;
    m_pending.clear();
    const QStringList members = session->members();
    for (const QString& id : members) {
        // Cached users at once; unknown ones are fetched in the background
        // and the list is rebuilt when they arrive.
        HVUser* user = RosterProvider::instance()->requestUserByBuId(id, QString(), false);
        if (!user) {
            m_pending.insert(id);
            continue;
        }
        if (user->getOrgId() == myOrganisation || user->getID() == m_spInfo.spBUID)
            continue;
        const QString organisation = user->getOrgName();
        if (!filter.isEmpty() && !user->getNick().contains(filter, Qt::CaseInsensitive)
            && !organisation.contains(filter, Qt::CaseInsensitive))
            continue;
        Group& group = groups[getPinyinInitials(organisation) + QLatin1Char('_') + user->getOrgId()];
        group.name = organisation;
        group.ids << id;
    }

    // Rows are rebuilt unchecked; the choice made so far stays.
    const QSignalBlocker blocker(m_tree);
    m_tree->clear();
    for (const Group& group : qAsConst(groups)) {
        auto* top = new QTreeWidgetItem(m_tree);
        auto* label = new QLabel(group.name);
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("QLabel{min-height:26px;background-color:#E6E6E6;}"));
        label->setFixedHeight(26);
        m_tree->setItemWidget(top, 0, label);
        for (const QString& id : group.ids) {
            auto* child = new QTreeWidgetItem(top);
            m_tree->setItemWidget(child, 0, new QuoteUserItemWidget(id));
        }
    }
    m_tree->expandAll();
}

void SelQuoteUserDlg::on_treeWidgetQuoteUserList_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    if (previous) {
        if (auto* row = qobject_cast<QuoteUserItemWidget*>(m_tree->itemWidget(previous, 0))) {
            row->setChecked(false);
            OnSelMember(row->id(), false);
        }
    }
    if (current) {
        if (auto* row = qobject_cast<QuoteUserItemWidget*>(m_tree->itemWidget(current, 0))) {
            // A choice kept over a refill has no row to uncheck: drop it here,
            // or the caller, who takes the first id, would get the old one.
            const QStringList earlier = m_selectedIds;
            for (const QString& id : earlier)
                OnSelMember(id, false);
            row->setChecked(true);
            OnSelMember(row->id(), true);
        }
    }
}

void SelQuoteUserDlg::OnSelMember(QString id, bool isAdd)
{
    if (isAdd && !m_selectedIds.contains(id))
        m_selectedIds << id;
    else if (!isAdd)
        m_selectedIds.removeAll(id);
}

void SelQuoteUserDlg::on_pushButtonOk_clicked()
{
    if (m_selectedIds.isEmpty()) {
        CHVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("请选择报价对象"), CHVMessageBox::Ok);
        return;
    }
    accept();
}

void SelQuoteUserDlg::on_pushButtonCancel_clicked()
{
    close();
}
