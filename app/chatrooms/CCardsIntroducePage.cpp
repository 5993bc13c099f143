#include "CCardsIntroducePage.h"

#include "CLineEditNoFrame.h"
#include "HVAvatar.h"
#include "HVPlatform.h"
#include "HVUiHelper.h"
#include "HVUser.h"
#include "IContextService.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr int kWidth = 248;
constexpr int kHeight = 150;

QLabel* makeLabel(const QString& name, const QString& style, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setStyleSheet(style);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

CCardsIntroducePage::CCardsIntroducePage(QWidget* parent)
    : QFrame(parent)
{
    buildForm();
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setWindowOpacity(0.99);
    setFixedSize(kWidth, kHeight);
    m_labelPhoneVal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_labelOrganizationVal->setTextInteractionFlags(Qt::TextSelectableByMouse);
    updateUserInfo();
}

CCardsIntroducePage::~CCardsIntroducePage() = default;

void CCardsIntroducePage::buildForm()
{
    setObjectName(QStringLiteral("cardintroducewnd"));
    setWindowTitle(QStringLiteral("Form"));

    auto* outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* frameMain = new QFrame(this);
    frameMain->setObjectName(QStringLiteral("framemain"));
    frameMain->setFrameShape(QFrame::StyledPanel);
    frameMain->setStyleSheet(QStringLiteral(".QFrame{border:1px solid #d3dce6;background-color:#ffffff;}"));
    outer->addWidget(frameMain);

    auto* grid = new QGridLayout(frameMain);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setContentsMargins(14, 14, 14, 14);

    QLabel* meIcon = makeLabel(QStringLiteral("labelMeIcon"),
        QStringLiteral(".QLabel{background-image: url(:/Resources/mainmenu/icon_me_on.png);"
                       "background-repeat:no-repeat;background-position:center;}"),
        frameMain);
    meIcon->setFixedSize(20, 40);
    grid->addWidget(meIcon, 0, 0);

    m_labelNick = new CLineEditNoFrame(frameMain);
    m_labelNick->setObjectName(QStringLiteral("labelNick"));
    m_labelNick->setReadOnly(true);
    m_labelNick->setFixedSize(136, 25);
    m_labelNick->setStyleSheet(QStringLiteral("QLineEdit{border:0px;color:#222222;font:14px;background:transparent;"
                                              "padding:0px;margin:0px 6px 0px 0px;}"));
    grid->addWidget(m_labelNick, 0, 1);

    m_labelAvter = new HVAvatar(frameMain);
    m_labelAvter->setObjectName(QStringLiteral("labelAvter"));
    m_labelAvter->setFixedSize(40, 40);
    m_labelAvter->setStyleSheet(QStringLiteral(".QLabel{border:0px;background-color:#f9fafc;}\n"));
    grid->addWidget(m_labelAvter, 0, 2);

    auto* frameInfo = new QFrame(frameMain);
    frameInfo->setObjectName(QStringLiteral("frameInfo"));
    frameInfo->setFixedSize(220, 75);
    frameInfo->setStyleSheet(QStringLiteral(".QFrame{border:0px solid #d3dce6;background-color:#ffffff;}"));
    grid->addWidget(frameInfo, 1, 0, 1, 3);

    auto* info = new QGridLayout(frameInfo);
    info->setObjectName(QStringLiteral("gridLayout"));
    info->setSpacing(0);
    info->setContentsMargins(0, 0, 0, 0);

    const QString caption = QStringLiteral(".QLabel{font: 14px;color:#666666;}");
    QLabel* phone = makeLabel(QStringLiteral("labelPhone"), caption, frameInfo);
    phone->setText(QStringLiteral("手机号"));
    phone->setFixedSize(70, 20);
    phone->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    info->addWidget(phone, 0, 0);

    m_labelPhoneVal
        = makeLabel(QStringLiteral("labelPhoneVal"), QStringLiteral(".QLabel{font: 14px;color:#222222;}"), frameInfo);
    m_labelPhoneVal->setFixedHeight(20);
    info->addWidget(m_labelPhoneVal, 0, 1);

    QLabel* organisation = makeLabel(QStringLiteral("labelOrganization"), caption, frameInfo);
    organisation->setText(QStringLiteral("所属企业"));
    organisation->setFixedSize(70, 30);
    organisation->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info->addWidget(organisation, 1, 0);

    m_labelOrganizationVal = makeLabel(QStringLiteral("labelOrganizationVal"),
        QStringLiteral(".QLabel{font: 14px;color:#222222;font: 14px;}\n"), frameInfo);
    m_labelOrganizationVal->setFixedHeight(30);
    m_labelOrganizationVal->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    info->addWidget(m_labelOrganizationVal, 1, 1);
}

void CCardsIntroducePage::updateUserInfo()
{
    m_labelNick->setFocus();
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    if (!me)
        return;
    m_labelAvter->setAvatar(HVAvatar::User, { me->getID() });
    m_labelNick->setElidedText(me->getName());
    m_labelPhoneVal->setText(me->getPhone());

    m_organisation = me->getOrgName();
    m_labelOrganizationVal->setToolTip(PlainToolTip(m_organisation));
    // The card may not have been shown yet: lay it out so the label has its
    // real width before eliding to it.
    ensurePolished();
    for (QWidget* level :
        { static_cast<QWidget*>(this), m_labelAvter->parentWidget(), m_labelOrganizationVal->parentWidget() }) {
        if (level->layout())
            level->layout()->activate();
    }
    m_labelOrganizationVal->setText(
        GetElidedText(m_organisation, m_labelOrganizationVal->font(), m_labelOrganizationVal->width()));
}

bool CCardsIntroducePage::event(QEvent* event)
{
    // The shadow needs the native window, which exists from here on.
    if (event->type() == QEvent::WinIdChange && !m_shadow.GetHWND()) {
        m_shadow.Create(this);
        m_shadow.SetDarkness(50);
        m_shadow.SetSharpness(20);
        m_shadow.SetSize(11);
        m_shadow.SetPosition(0, 2);
    }
    return QFrame::event(event);
}
