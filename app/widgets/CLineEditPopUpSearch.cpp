/*
 * Shows suggestions in a separate pop-up under the field and moves the keyboard focus between the
 * two. setSuggestions fills, sizes and shows the pop-up, and Down hands the focus to the list. The
 * list's signals come back through on_popUpKey, which returns the focus, and on_popReturnKey,
 * which writes the chosen name into the field. m_rows has to match the list row for row, because
 * the chosen index is looked up in it.
 */
#include "CLineEditPopUpSearch.h"

#include "CCompanyNameItemWidget.h"
#include "CPopUpFrame.h"
#include "CPopUpListWidget.h"
#include "LineEditStyles.h"
#include "WidgetStyles.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Has to equal the fixed height that CCompanyNameItemWidget gives itself.
constexpr int kRowHeight = 50;
constexpr int kMaxVisibleRows = 9;

} // namespace

CLineEditPopUpSearch::CLineEditPopUpSearch(QWidget* parent)
    : CLineEditSearch(parent)
{
    // Created without a parent, so the destructor has to delete it.
    m_popUp = new CPopUpFrame;
    m_popUp->hide();
    m_popUp->setReturnFocusWidget(this);
    m_popUp->installEventFilter(this);
    installEventFilter(this);
    // The base class connected this button to onClear earlier, and slots run in the order of
    // connection: a click empties the field, then closes the pop-up.
    connect(button(), &QPushButton::clicked, this, &CLineEditPopUpSearch::on_doClosePopup);
}

CLineEditPopUpSearch::~CLineEditPopUpSearch()
{
    delete m_popUp;
}

void CLineEditPopUpSearch::createList()
{
    m_list = new CPopUpListWidget(m_popUp);
    m_popUp->popUpLayout()->addWidget(m_list);
    m_list->setStyleSheet(QString::fromLatin1(qss_suggestion_list));
    auto* bar = new QScrollBar(Qt::Vertical, m_list);
    bar->setStyleSheet(QString::fromLatin1(qss_scrollbar_thin));
    m_list->setVerticalScrollBar(bar);
    connect(m_list, &CPopUpListWidget::sg_popUpKey, this, &CLineEditPopUpSearch::on_popUpKey);
    connect(m_list, &CPopUpListWidget::sg_popReturnKey, this, &CLineEditPopUpSearch::on_popReturnKey);
}

void CLineEditPopUpSearch::setSuggestions(const QList<QStringList>& rows)
{
    if (rows.isEmpty()) {
        m_popUp->hide();
        return;
    }
    // The list is first built here, so m_list is null until suggestions arrive; the key and focus
    // handlers test for that.
    if (!m_list)
        createList();

    m_rows.clear();
    m_chosen.clear();
    m_list->clearItems();

    m_rows = rows;
    for (const QStringList& row : rows) {
        auto* item = new QListWidgetItem(m_list);
        item->setSizeHint(QSize(0, kRowHeight));
        auto* widget = new CCompanyNameItemWidget;
        widget->setCompanyInfo(row);
        m_list->setItemWidget(item, widget);
    }

    // Three rows give a height of 150; twelve are capped at nine, which gives 450, and the rest
    // are reached by scrolling.
    const int height = std::min(int(rows.size()), kMaxVisibleRows) * kRowHeight;
    m_list->viewport()->setFixedHeight(height);
    m_popUp->setFixedHeight(height);
    // Puts the pop-up at the field's lower left corner in screen coordinates, as wide as the
    // field. The local height hides the method, hence this->height().
    m_popUp->setGeometry(QRect(mapToGlobal(QPoint(0, 0)) + QPoint(0, this->height()), QSize(width(), height)));

    // Showing a window can take the activation, so the field takes it back and typing goes on. A
    // pop-up that is already open is only refilled, without touching the focus.
    if (!m_popUp->isVisible()) {
        m_popUp->show();
        activateWindow();
        setFocus(Qt::OtherFocusReason);
    }
}

void CLineEditPopUpSearch::keyPressEvent(QKeyEvent* event)
{
    if (m_popUp->isVisible() && m_list && event->key() == Qt::Key_Down) {
        m_listHasFocus = true;
        m_popUp->activateWindow();
        m_list->setFocus(Qt::OtherFocusReason);
        m_list->selectRow(0);
        return;
    }
    CLineEditSearch::keyPressEvent(event);
}

void CLineEditPopUpSearch::focusInEvent(QFocusEvent* event)
{
    if (m_popUp->isVisible()) {
        // Showing it again brings it in front of the field's window.
        m_popUp->hide();
        m_popUp->show();
        if (m_list)
            m_list->clearSelection();
    }
    CLineEditSearch::focusInEvent(event);
}

void CLineEditPopUpSearch::focusOutEvent(QFocusEvent* event)
{
    CLineEditSearch::focusOutEvent(event);
}

void CLineEditPopUpSearch::on_doClosePopup()
{
    if (m_popUp->isVisible())
        m_popUp->hide();
}

void CLineEditPopUpSearch::on_popUpKey()
{
    m_listHasFocus = false;
    m_popUp->raise();
    m_popUp->handFocusTo(this);
}

void CLineEditPopUpSearch::on_popReturnKey(int selection)
{
    m_popUp->hide();
    // An index outside the rows, such as -1, only closes the pop-up.
    if (selection >= 0 && selection < m_rows.size()) {
        // Stored before setText emits textChanged, so a slot on that signal can already read the
        // new chosenRow().
        m_chosen = m_rows.at(selection);
        setText(m_chosen.value(1));
    }
}
