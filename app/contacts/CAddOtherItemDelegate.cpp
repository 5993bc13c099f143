/*
 * Draws the action cell of a search row according to the state in UserRole+7. States 2, 8 and 9
 * give a button, state 0 a painted grey box and the other known states plain grey text. Branches
 * without a button move its rectangle away first.
 */
#include "CAddOtherItemDelegate.h"

#include <QPainter>

CAddOtherItemDelegate::CAddOtherItemDelegate(QObject* parent)
    : CStyledItemDelegate(parent)
{
    // The state number is the position in this list, so the order must match the cases in paint: 3
    // gives "已发送" and 8 gives "邀请".
    m_buttonTexts = QStringList { QStringLiteral("禁用按钮"), QStringLiteral("已添加"), QStringLiteral("添加"),
        QStringLiteral("已发送"), QStringLiteral("自己"), QStringLiteral("企业好友"), QStringLiteral("生意群好友"),
        QStringLiteral("生意群成员"), QStringLiteral("邀请"), QStringLiteral("沟通") };
}

QVector<QStyleOptionButton> CAddOtherItemDelegate::makeButtons() const
{
    QStyleOptionButton button = makeButton(m_buttonTexts.value(2));
    button.palette.setColor(QPalette::Active, QPalette::ButtonText, QColor(QStringLiteral("#ffffff")));
    return { button };
}

void CAddOtherItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
    if (!friendModel(index))
        return;
    const QRect area = option.rect.adjusted(20, 10, -10, -10);
    QStyleOptionButton& button = cellButtons(index)[0];
    const int state = index.data(Qt::UserRole + 7).toInt();
    switch (state) {
    // Also reached when the row has no state, since an empty value converts to 0.
    case 0: {
        placeOutOfReach(button, option.rect);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(QStringLiteral("#c9d0d5")));
        painter->drawRoundedRect(area, 2, 2, Qt::AbsoluteSize);
        painter->setPen(QColor(QStringLiteral("#ffffff")));
        painter->drawText(area, Qt::AlignCenter, QStringLiteral("不可添加"));
        painter->restore();
        break;
    }
    case 2:
    case 8:
    case 9: {
        button.rect = area;
        // The text is changed on a copy, so the cell's own button keeps "添加" for a return to state
        // 2.
        QStyleOptionButton shown(button);
        if (state != 2)
            shown.text = m_buttonTexts.value(state);
        drawOutlinedButton(painter, shown);
        break;
    }
    case 1:
    case 3:
    case 4:
    case 5:
    case 6:
    case 7:
        placeOutOfReach(button, option.rect);
        painter->save();
        painter->setPen(QColor(QStringLiteral("#999999")));
        painter->drawText(area, Qt::AlignCenter, m_buttonTexts.value(state));
        painter->restore();
        break;
    default:
        placeOutOfReach(button, option.rect);
        break;
    }
    drawBottomLine(painter, option.rect);
}
