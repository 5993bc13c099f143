/*
 * Switches the button between two stored style sheets as the field becomes empty or gets text.
 * textChanged drives onSearch, so typing, setText and onClear all lead to the right icon. A
 * subclass can replace the style for the empty state through setEmptyTextStyle.
 */
#include "CLineEditSearch.h"

#include "LineEditStyles.h"

#include <QEvent>
#include <QGridLayout>
#include <QPushButton>

CLineEditSearch::CLineEditSearch(QWidget* parent)
    : CLineEdit(parent)
    , m_emptyTextStyle(QString::fromLatin1(qss_lineedit_search_icon))
    , m_textStyle(QString::fromLatin1(qss_lineedit_delete_icon))
{
    setFixedHeight(30);

    m_button = new QPushButton(this);
    m_button->setFixedSize(16, 16);
    // A click on the button gives the focus to the field, so the user can type on after clearing.
    m_button->setFocusProxy(this);
    m_button->installEventFilter(this);
    m_button->setCursor(Qt::PointingHandCursor);
    m_button->setStyleSheet(m_emptyTextStyle);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 4, 0);
    layout->addWidget(m_button, 0, 0, Qt::AlignRight | Qt::AlignVCenter);

    connect(m_button, &QPushButton::clicked, this, &CLineEditSearch::onClear);
    connect(this, &QLineEdit::textChanged, this, &CLineEditSearch::onSearch);
}

void CLineEditSearch::onSearch(const QString& strSearchKey)
{
    m_button->setStyleSheet(strSearchKey.isEmpty() ? m_emptyTextStyle : m_textStyle);
}

void CLineEditSearch::onClear()
{
    // The icon needs no update here, because setText emits textChanged and onSearch follows.
    if (!text().isEmpty())
        setText(QString());
}

bool CLineEditSearch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_button && event->type() == QEvent::HoverEnter)
        m_button->setCursor(Qt::PointingHandCursor);
    // QObject's version returns false, so the watched object still receives the event.
    return QObject::eventFilter(watched, event);
}

void CLineEditSearch::setEmptyTextStyle(const QString& style)
{
    m_emptyTextStyle = style;
    // The base constructor has already styled the button by the time a subclass calls this, so an
    // empty field is restyled at once. With text present, the new style waits until onSearch next
    // sees an empty string.
    if (text().isEmpty())
        m_button->setStyleSheet(m_emptyTextStyle);
}
