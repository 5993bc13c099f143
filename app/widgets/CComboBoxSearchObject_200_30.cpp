#include "CComboBoxSearchObject_200_30.h"

#include <QEvent>

#include <algorithm>
#include <utility>

namespace {

constexpr int kRowHeight = 30;
constexpr int kMaxVisibleRows = 10;

} // namespace

CComboBoxSearchObject_200_30::CComboBoxSearchObject_200_30(QWidget* parent)
    : CComboBoxSearch<200, 30>(parent)
{
    m_dropDown->setFocusProxy(this);
    m_popUp->setReturnFocusWidget(m_display);
    installEventFilter(this);
    m_dropDown->installEventFilter(this);
    m_display->installEventFilter(this);
    connect(m_list, &CPopUpListWidget::sg_popReturnKey, this, &CComboBoxSearchObject_200_30::on_popReturnKey);
}

void CComboBoxSearchObject_200_30::addItem(const QString& text, const QVariant& userData)
{
    auto* item = new QListWidgetItem(text, m_list);
    if (userData.isValid())
        item->setData(Qt::UserRole, userData);
}

void CComboBoxSearchObject_200_30::addItems(const QStringList& texts)
{
    for (const QString& text : texts)
        new QListWidgetItem(text, m_list);
}

void CComboBoxSearchObject_200_30::insertItem(int index, const QString& text, const QVariant& userData)
{
    auto* item = new QListWidgetItem(text);
    if (userData.isValid())
        item->setData(Qt::UserRole, userData);
    m_list->insertItem(std::clamp(index, 0, m_list->count()), item);
}

int CComboBoxSearchObject_200_30::count() const
{
    return m_list->count();
}

void CComboBoxSearchObject_200_30::clear()
{
    m_list->clear();
}

int CComboBoxSearchObject_200_30::currentIndex() const
{
    return m_list->currentRow();
}

QString CComboBoxSearchObject_200_30::currentText() const
{
    const QListWidgetItem* item = m_list->item(m_list->currentRow());
    return item ? item->text() : QString();
}

QVariant CComboBoxSearchObject_200_30::itemData(int index, int role) const
{
    const QListWidgetItem* item = m_list->item(index);
    return item ? item->data(role) : QVariant();
}

void CComboBoxSearchObject_200_30::setItemData(int index, const QVariant& value, int role)
{
    if (QListWidgetItem* item = m_list->item(index))
        item->setData(role, value);
}

void CComboBoxSearchObject_200_30::setCurrentIndex(int index)
{
    // Return in the list with no current row passes -1: nothing to select.
    if (m_list->count() == 0 || index < 0)
        return;
    const QList<QListWidgetItem*> selected = m_list->selectedItems();
    for (QListWidgetItem* item : selected)
        item->setSelected(false);
    if (index >= m_list->count())
        index = 0;
    QListWidgetItem* item = m_list->item(index);
    m_list->setCurrentItem(item);
    item->setSelected(true);
    m_display->setText(item->text());
    emit currentIndexChanged(index);
}

void CComboBoxSearchObject_200_30::setEnabled(bool enabled)
{
    QFrame::setEnabled(enabled);
}

void CComboBoxSearchObject_200_30::on_showPopupData()
{
    if (m_popUp->isVisible()) {
        m_popUp->hide();
        return;
    }
    if (m_list->count() == 0)
        return;
    const int listHeight = std::min(m_list->count(), kMaxVisibleRows) * kRowHeight;
    m_list->viewport()->setFixedHeight(listHeight);
    m_popUp->setFixedHeight(listHeight + m_searchBoxHeight);
    const QPoint topLeft = mapToGlobal(QPoint(0, 0)) + QPoint(1, QFrame::height());
    m_popUp->setGeometry(QRect(topLeft, QSize(QFrame::width() - 2, listHeight + m_searchBoxHeight)));
    m_popUp->show();
    m_popUp->raise();
    m_popUp->activateWindow();
}

void CComboBoxSearchObject_200_30::hidePopup()
{
    m_popUp->hide();
}

void CComboBoxSearchObject_200_30::on_doClosePopup()
{
}

void CComboBoxSearchObject_200_30::on_popUpKey()
{
}

void CComboBoxSearchObject_200_30::on_popReturnKey(int selection)
{
    m_popUp->hide();
    setCurrentIndex(selection);
}

bool CComboBoxSearchObject_200_30::eventFilter(QObject* watched, QEvent* event)
{
    if (isEnabled() && (watched == m_display || watched == m_dropDown)) {
        if (event->type() == QEvent::MouseButtonPress) {
            m_openAtPress = m_popUp->isVisible();
            return true;
        }
        if (event->type() == QEvent::MouseButtonRelease) {
            // The press may already have closed the pop-up by taking its focus;
            // that click only closes it.
            const bool openAtPress = std::exchange(m_openAtPress, false);
            if (!openAtPress || m_popUp->isVisible())
                on_showPopupData();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
