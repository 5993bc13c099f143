/*
 * Shows a presence state by picking one row of a fixed table and applying its text, icon and arrow
 * together.
 */
#include "CPushButtonOnlineState.h"

#include "ButtonStyles.h"

#include <QLabel>

namespace {

QString iconStyle(const char* path)
{
    return QStringLiteral("QLabel{border-image:url(%1);}").arg(QLatin1String(path));
}

} // namespace

CPushButtonOnlineState::CPushButtonOnlineState(QWidget* parent)
    : QPushButton(parent)
{
    m_stateIcon = new QLabel(this);
    m_stateIcon->setGeometry(0, 5, 10, 10);
    m_arrow = new QLabel(this);
    m_arrow->setGeometry(36, 0, 10, 20);
    m_arrow->setStyleSheet(QString::fromUtf8(qss_online_arrow));
    // The starting look matches the Online row of the table in setOnlineState.
    setText(QStringLiteral("在线"));
    m_stateIcon->setStyleSheet(iconStyle(":/Resources/mainmenu/online_empty.png"));
    m_arrow->show();
    setEnabled(true);
}

void CPushButtonOnlineState::setOnlineState(int state)
{
    struct Look
    {
        const char* text;
        const char* icon;
        bool active;
    };
    // The state is the index, so the rows must keep the order of OnlineState: state 2 takes the
    // third row and shows online_leave.png.
    static const Look looks[] = {
        { "离线", ":/Resources/mainmenu/offline.png", false },
        { "在线", ":/Resources/mainmenu/online_empty.png", true },
        { "离开", ":/Resources/mainmenu/online_leave.png", true },
        { "忙碌", ":/Resources/mainmenu/online_busy.png", true },
    };
    if (state < Offline || state > Busy)
        return;
    const Look& look = looks[state];
    setText(QString::fromUtf8(look.text));
    m_stateIcon->setStyleSheet(iconStyle(look.icon));
    m_arrow->setVisible(look.active);
    // Only the offline row is inactive: a disabled button emits no clicks until another state is
    // set.
    setEnabled(look.active);
}
