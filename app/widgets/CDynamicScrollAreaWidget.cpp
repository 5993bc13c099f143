/*
 * Builds a scroll area around a column without margins or gaps that ends in an expanding spacer.
 * The spacer takes up the spare height, which keeps the added widgets packed at the top.
 */
#include "CDynamicScrollAreaWidget.h"

#include "WidgetStyles.h"

#include <QScrollBar>
#include <QSpacerItem>
#include <QVBoxLayout>

CDynamicScrollAreaWidget::CDynamicScrollAreaWidget(QWidget* parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setStyleSheet(QStringLiteral("border:0px;background-color:transparent"));
    verticalScrollBar()->setStyleSheet(QString::fromLatin1(qss_scrollbar_thin));

    auto* content = new QWidget;
    content->setStyleSheet(QStringLiteral(".QWidget{border:0px;background-color:transparent}"));
    m_column = new QVBoxLayout(content);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    m_bottomSpacer = new QSpacerItem(0, 0, QSizePolicy::Minimum, QSizePolicy::Expanding);
    m_column->addItem(m_bottomSpacer);
    setWidget(content);
}

void CDynamicScrollAreaWidget::addWidget(QWidget* widget)
{
    // The spacer is the last item, so count() - 1 is its index: with two widgets present, count()
    // is 3 and the new one goes in at 2.
    m_column->insertWidget(m_column->count() - 1, widget);
}
