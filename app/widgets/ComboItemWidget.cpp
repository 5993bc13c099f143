/*
 * Shows an account name in a row and turns mouse input into signals that carry that account. An
 * event filter on the label and on the row reports a left-button release as a selection, while the
 * delete button reports through onDeleteItem. The row never removes itself; that is left to
 * whoever receives sgDeleteItem.
 */
#include "ComboItemWidget.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

ComboItemWidget::ComboItemWidget(const QString& account, QWidget* parent)
    : QWidget(parent)
    , m_account(account)
{
    m_label = new QLabel(account, this);
    m_label->setStyleSheet(
        QStringLiteral("QLabel{border:0px solid #d3dce6;padding-left:50px;font:14px;color:#282828;text-align:left;}"));
    m_label->setFixedHeight(46);

    m_delete = new QPushButton(this);
    m_delete->setStyleSheet(QStringLiteral(".QPushButton{border:0px;border-image:url(:/Resources/msgpage/sysbtn2.png);}"
                                           ".QPushButton:hover{border-image:url(:/Resources/msgpage/sysbtn3.png);}"));
    m_delete->setFixedSize(14, 14);
    // An explicit hide also keeps the button hidden when the row is first shown; only enterEvent
    // reveals it.
    m_delete->hide();

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 10, 0);
    row->addWidget(m_label);
    row->addStretch();
    row->addWidget(m_delete);

    m_label->installEventFilter(this);
    installEventFilter(this);
    connect(m_delete, &QPushButton::clicked, this, &ComboItemWidget::onDeleteItem);
}

void ComboItemWidget::onDeleteItem()
{
    emit sgDeleteItem(m_account);
}

bool ComboItemWidget::eventFilter(QObject* watched, QEvent* event)
{
    // The type is tested before the cast, since only mouse events may be read as QMouseEvent. The
    // base result is returned, so the release is still delivered.
    if ((watched == m_label || watched == this) && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit sgSelectItem(m_account);
    return QWidget::eventFilter(watched, event);
}

void ComboItemWidget::enterEvent(QEvent* event)
{
    if (m_delete->isHidden())
        m_delete->show();
    QWidget::enterEvent(event);
}

void ComboItemWidget::leaveEvent(QEvent* event)
{
    m_delete->hide();
    QWidget::leaveEvent(event);
}
