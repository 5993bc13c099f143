#include "CStickMsgItem.h"

#include "HVConfiger.h"
#include "HVUiHelper.h"
#include "ServiceOrganInfo.h"
#include "SessionData.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPixmapCache>

namespace {

constexpr int kAvatarSize = 30;
constexpr int kNameWidth = 140;

} // namespace

CStickMsgItem::CStickMsgItem(int type, QWidget* parent)
    : QPushButton(parent)
    , m_type(type)
{
    setFlat(true);
    setFixedHeight(42);
    setObjectName(QStringLiteral("chatStickRow"));

    m_avatar = new QLabel(this);
    m_avatar->setFixedSize(kAvatarSize, kAvatarSize);
    m_name = new QLabel(this);
    m_name->setTextFormat(Qt::PlainText);
    m_role = new QLabel(this);
    m_role->setFixedSize(40, 18);
    m_role->setVisible(m_type == ServiceOrganType);

    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(5);
    layout->setContentsMargins(8, 6, 4, 4);
    layout->addWidget(m_avatar);
    layout->addWidget(m_name);
    layout->addWidget(m_role);
    if (m_type == ServiceType) {
        layout->addStretch();
        m_phone = new QCheckBox(this);
        m_phone->setFixedSize(30, 30);
        m_phone->setCursor(Qt::PointingHandCursor);
        m_phone->setObjectName(QStringLiteral("chatStickPhone"));
        layout->addWidget(m_phone);
        connect(m_phone, &QCheckBox::clicked, this, &CStickMsgItem::OnPhoneClick);
    } else {
        layout->addStretch();
    }

    m_unread = new QLabel(this);
    m_unread->setGeometry(kAvatarSize + 3, 3, 10, 10);
    m_unread->setObjectName(QStringLiteral("chatStickUnread"));
    m_unread->setAlignment(Qt::AlignCenter);
    m_unread->raise();
    m_unread->hide();

    refresh();
    connect(this, &QPushButton::clicked, this, &CStickMsgItem::OnItemClick);
}

QString CStickMsgItem::listStyleSheet()
{
    // Carried by the list, as the conversation rows' look is.
    return QStringLiteral("QPushButton#chatStickRow{border:0px;background-color:transparent;}"
                          "QPushButton#chatStickRow:pressed{border:0px;background-color:#C6E3F8;}"
                          "QCheckBox#chatStickPhone{spacing:0px;padding:0px;border:0px;}"
                          "QCheckBox#chatStickPhone::indicator{height:30px;width:30px;"
                          "border-image:url(:/Resources/msgpage/servicePhone.png);}"
                          "QLabel#chatStickUnread{color:#ffffff;font:11px;border:0px;background-color:#ff6101;"
                          "border-radius:5px;}");
}

void CStickMsgItem::setUnread(int count)
{
    m_unread->setVisible(count >= 1);
}

void CStickMsgItem::refresh()
{
    const QString image = m_type == ServiceOrganType ? QStringLiteral(":/Resources/msgpage/head.png")
                                                     : QStringLiteral(":/Resources/msgpage/serviceHead.png");
    // Drawn once for every list: each list makes these rows anew.
    const QString key = QStringLiteral("stickrow:") + image;
    QPixmap drawn;
    if (!QPixmapCache::find(key, &drawn)) {
        const QImage avatar = QImage(image).scaled(kAvatarSize, kAvatarSize, Qt::IgnoreAspectRatio,
                                                   Qt::SmoothTransformation);
        drawn = QPixmap::fromImage(GetRoundedRectImage(avatar, kAvatarSize, kAvatarSize, 2, 2));
        QPixmapCache::insert(key, drawn);
    }
    m_avatar->setPixmap(drawn);

    const ServiceOrganInfo organ = SessionData::getServiceOrganInfo();
    QString name;
    if (m_type == ServiceOrganType)
        name = organ.organ.organAbbr;
    else if (m_type == ServiceType)
        name = HVConfiger::instance()->getSingleGroup().isEmpty() ? QStringLiteral("锦栈通客服")
                                                                  : QStringLiteral("客服");
    m_name->setText(GetElidedText(name, m_name->font(), kNameWidth));
    m_name->setToolTip(PlainToolTip(name));

    m_role->setPixmap(QPixmap(organ.role != 0 ? QStringLiteral(":/Resources/friendpage/maintainer.png")
                                              : QStringLiteral(":/Resources/msgpage/purchasingagent.png")));
}

void CStickMsgItem::OnItemClick()
{
    m_unread->hide();
    emit sgItemClicked(m_type);
}

void CStickMsgItem::OnPhoneClick(bool)
{
    if (!m_phone)
        return;
    emit sgItemPhoneClicked(m_type, m_phone->mapToGlobal(QPoint(m_phone->width() / 2, m_phone->height())));
}
