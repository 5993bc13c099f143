/*
 * Draws the heading above an organisation's members and decides whether that organisation can be
 * complained about. The decision is made once, in the constructor, from the room's session and the
 * organisation list that ChatRoomWidget keeps for each business group. A heading built before that
 * list arrives has no complaint button and gets one only when the panel rebuilds its rows. A click
 * opens ComplainDlg with the group, the user's own organisation and this one.
 */
#include "ChatRoomOrganItemWidget.h"

#include "ChatRoomWidget.h"
#include "ChatSession.h"
#include "ComplainDlg.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "HVUiHelper.h"
#include "HVUser.h"
#include "IContextService.h"
#include "StrictButton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr auto kComplainStyle
    = ".QPushButton{border:1px solid #2087d3;color:#2087d3;border-radius:2px;background:transparent;}"
      ".QPushButton:hover{background:#4ab0fb;color:white;border:0px;}"
      ".QPushButton:pressed{background:#29a1f7;color:white;border:0px;}";

QString myOrganId()
{
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    return me ? me->getOrgId() : QString();
}

} // namespace

ChatRoomOrganItemWidget::ChatRoomOrganItemWidget(
    const QString& roomId, const QString& organId, const QString& organName, bool strict, QWidget* parent)
    : QWidget(parent)
    , m_roomId(roomId)
    , m_organId(organId)
    , m_organName(organName)
    , m_strict(strict)
{
    setFixedHeight(26);
    setStyleSheet(QStringLiteral(".QWidget{border:0px;background-color:#E6E6E6;}"));
    auto* outer = new QGridLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The selector .QWidget matches plain QWidget objects but not subclasses, so the grey
    // background falls on this inner widget and not on the row class itself.
    auto* inner = new QWidget(this);
    outer->addWidget(inner, 0, 0);
    auto* grid = new QGridLayout(inner);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(5);
    grid->addLayout(row, 0, 0);

    m_name = new QLabel(inner);
    m_name->setTextFormat(Qt::PlainText);
    m_name->setText(GetElidedText(organName, m_name->font(), 170));
    m_name->setToolTip(PlainToolTip(organName));
    row->addWidget(m_name);
    // Without the strict flag no badge is created, and strictBadge() returns null.
    if (strict) {
        m_badge = new StrictButton(QStringLiteral("严选"), inner);
        m_badge->setOrganId(organId.toInt());
        row->addWidget(m_badge);
    }
    row->addStretch();

    m_complain = new QPushButton(QStringLiteral("投诉"), inner);
    m_complain->setFixedSize(32, 20);
    m_complain->setCursor(Qt::PointingHandCursor);
    m_complain->setToolTip(QStringLiteral("投诉该企业"));
    m_complain->setStyleSheet(QString::fromLatin1(kComplainStyle));
    m_complain->setVisible(complaintAllowed());
    row->addWidget(m_complain);
    connect(m_complain, &QPushButton::clicked, this, &ChatRoomOrganItemWidget::onComplainClicked);
}

// Both organisations must belong to the room's business group. With the list {5, 9} and the user
// in 5, heading 9 gets the button, heading 5 does not because it is the user's own, and heading 12
// does not because it is outside the group. An empty list, as before the first answer, refuses
// all.
bool ChatRoomOrganItemWidget::complaintAllowed() const
{
    HVSession* room = ChatSession::findSession(m_roomId);
    if (!room || m_organId.isEmpty())
        return false;
    const ChatSession chat(room);
    if (chat.getSessionKind() != ChatSessionKeyedGroup)
        return false;
    const QString mine = myOrganId();
    if (m_organId == mine)
        return false;
    const QList<int> organs = ChatRoomWidget::busiGroupOrganIds(chat.getUnionId().toInt());
    return organs.contains(mine.toInt()) && organs.contains(m_organId.toInt());
}

void ChatRoomOrganItemWidget::onComplainClicked()
{
    HVSession* room = ChatSession::findSession(m_roomId);
    const int grpId = room ? ChatSession(room).getUnionId().toInt() : 0;
    // The panel may rebuild its rows while the dialog is open: the dialog
    // must not belong to this row.
    ComplainDlg dialog(false, window());
    // Everything the dialog needs is read before exec(), and no member is touched after it, as the
    // row may have been deleted by then.
    dialog.setComplainInfo(grpId, myOrganId().toInt(), m_organId.toInt(), QString(), QString());
    dialog.exec();
}
