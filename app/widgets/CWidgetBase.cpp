/*
 * Gives a page two overlays that are created as its children on first use and then kept. A reload
 * request from the loading overlay goes through on_dataReload to the virtual reloadData, where a
 * derived page does its loading. Showing an overlay raises it and fits it to the page, and
 * resizeEvent keeps it fitted afterwards.
 */
#include "CWidgetBase.h"

#include "CLoadingWnd.h"
#include "CWithoutDataEmptyWnd.h"
#include "CWithoutDataWndTemplate.h"

#include <QResizeEvent>

namespace {

// An alpha of 127 out of 255 lets the page show through at about half strength.
constexpr auto kLoadingStyle = "CLoadingWnd{border:0px;background:rgba(255,255,255,127);}";

QWidget* createNoDataWnd(int type, QWidget* parent)
{
    switch (type) {
    case CWidgetBase::NoDataTagManager:
        return new CWithoutDataWnd_tagmanager_tag(parent);
    case CWidgetBase::NoDataTagMember:
        return new CWithoutDataWnd_tagmember_tag(parent);
    case CWidgetBase::NoDataEmpty:
        return new CWithoutDataEmptyWnd(parent);
    case CWidgetBase::NoDataChatList:
        return new CWithoutDataWnd_msgchatlist(parent);
    case CWidgetBase::NoDataOrgSetTag:
        return new CWithoutDataWnd_orgsettag(parent);
    default:
        // NoDataNone and unknown types have no placeholder, and showNoDataWnd then shows nothing.
        return nullptr;
    }
}

} // namespace

CWidgetBase::CWidgetBase(QWidget* parent)
    : QWidget(parent)
{
}

CWidgetBase::~CWidgetBase() = default;

// Does nothing by default, so pages without data to load need no override.
void CWidgetBase::reloadData()
{
}

void CWidgetBase::on_dataReload()
{
    reloadData();
}

void CWidgetBase::showLoadingWnd()
{
    if (!m_loadingWnd) {
        m_loadingWnd = new CLoadingWnd(1, this);
        connect(m_loadingWnd, &CLoadingWnd::sg_webReload, this, &CWidgetBase::on_dataReload);
        m_loadingWnd->setStyleSheet(QString::fromLatin1(kLoadingStyle));
    }
    // Raised on each call, since siblings created after the overlay would otherwise lie above it.
    m_loadingWnd->raise();
    m_loadingWnd->setGeometry(rect());
    m_loadingWnd->setLoadingState(CLoadingWnd::Loading);
}

void CWidgetBase::hideLoadingWnd()
{
    if (m_loadingWnd)
        m_loadingWnd->setLoadingState(CLoadingWnd::Loaded);
}

void CWidgetBase::setLoadingTimeout(int milliseconds)
{
    // Has an effect only once showLoadingWnd has created the overlay; an earlier value is not
    // stored.
    if (m_loadingWnd)
        m_loadingWnd->setTimeoutInterval(milliseconds);
}

void CWidgetBase::showNoDataWnd()
{
    if (!m_noDataWnd) {
        // The type is read only until a placeholder exists; later changes do not replace it. While
        // none was created, each call tries again.
        m_noDataWnd = createNoDataWnd(m_noDataType, this);
        if (!m_noDataWnd)
            return;
    }
    m_noDataWnd->raise();
    m_noDataWnd->setGeometry(rect());
    m_noDataWnd->show();
}

void CWidgetBase::hideNoDataWnd()
{
    if (m_noDataWnd)
        m_noDataWnd->hide();
}

void CWidgetBase::resizeEvent(QResizeEvent* event)
{
    // One pixel narrower than the page, so a page's right border stays visible.
    const QRect area(0, 0, event->size().width() - 1, event->size().height());
    // A hidden loading overlay can be skipped because showLoadingWnd sets its geometry again.
    if (m_loadingWnd && m_loadingWnd->isVisible())
        m_loadingWnd->setGeometry(area);
    if (m_noDataWnd)
        m_noDataWnd->setGeometry(area);
    QWidget::resizeEvent(event);
}
