#include "CStyledItemDelegate.h"

#include "CFriendDataBaseModel.h"

#include <QAbstractItemView>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr auto kLineColor = "#d3dce6";
constexpr auto kHeadingColor = "#e8e8e8";
constexpr int kRowTypeRole = Qt::UserRole + 13;

QRect textRect(const QStyleOptionButton& button)
{
    return button.rect.translated(0, -2);
}

bool hovered(const QStyleOptionButton& button)
{
    return button.state & QStyle::State_MouseOver;
}

bool pressed(const QStyleOptionButton& button)
{
    return button.state & QStyle::State_Sunken;
}

void fillRounded(QPainter* painter, const QRect& rect, const QColor& fill, const QColor& outline)
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false); // a crisp 1-pixel outline
    painter->setPen(outline.isValid() ? QPen(outline) : QPen(Qt::NoPen));
    painter->setBrush(fill);
    painter->drawRoundedRect(rect, 2, 2, Qt::AbsoluteSize);
    painter->restore();
}

void drawCentredText(QPainter* painter, const QStyleOptionButton& button, const QColor& color)
{
    painter->save();
    painter->setPen(color);
    painter->drawText(textRect(button), Qt::AlignCenter, button.text);
    painter->restore();
}

} // namespace

CStyledItemDelegate::CStyledItemDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_buttonTexts { QString() }
{
}

CStyledItemDelegate::~CStyledItemDelegate() = default;

QStyleOptionButton CStyledItemDelegate::makeButton(const QString& text)
{
    QStyleOptionButton button;
    button.text = text;
    button.state = QStyle::State_Enabled;
    button.features = QStyleOptionButton::Flat;
    return button;
}

QVector<QStyleOptionButton> CStyledItemDelegate::makeButtons() const
{
    QVector<QStyleOptionButton> buttons;
    for (const QString& text : m_buttonTexts)
        buttons.append(makeButton(text));
    return buttons;
}

QVector<QStyleOptionButton>& CStyledItemDelegate::cellButtons(const QModelIndex& index) const
{
    auto it = m_buttons.find(index);
    if (it == m_buttons.end())
        it = m_buttons.insert(index, makeButtons());
    return it.value();
}

QStyle::State CStyledItemDelegate::buttonState(const QModelIndex& index, int button) const
{
    const auto it = m_buttons.constFind(index);
    if (it == m_buttons.constEnd() || button < 0 || button >= it->size())
        return QStyle::State_None;
    return it->at(button).state;
}

QRect CStyledItemDelegate::buttonRect(const QModelIndex& index, int button) const
{
    const auto it = m_buttons.constFind(index);
    if (it == m_buttons.constEnd() || button < 0 || button >= it->size())
        return QRect();
    return it->at(button).rect;
}

int CStyledItemDelegate::buttonCount(const QModelIndex& index) const
{
    const auto it = m_buttons.constFind(index);
    return it == m_buttons.constEnd() ? 0 : it->size();
}

void CStyledItemDelegate::clearButtonStates()
{
    for (auto& buttons : m_buttons) {
        for (QStyleOptionButton& button : buttons)
            button.state &= ~(QStyle::State_MouseOver | QStyle::State_Sunken);
    }
}

void CStyledItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
}

void CStyledItemDelegate::paintBase(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem plain(option);
    plain.state &= ~QStyle::State_HasFocus;
    QStyledItemDelegate::paint(painter, plain, index);
}

QRect CStyledItemDelegate::marginRect(const QRect& cell) const
{
    return cell.adjusted(m_nLeftMargin, m_nTopMargin, m_nRightMargin, m_nBottomMargin);
}

QWidget* CStyledItemDelegate::parentWidget() const
{
    return qobject_cast<QWidget*>(parent());
}

CFriendDataBaseModel* CStyledItemDelegate::friendModel(const QModelIndex& index)
{
    return qobject_cast<CFriendDataBaseModel*>(const_cast<QAbstractItemModel*>(index.model()));
}

bool CStyledItemDelegate::isHeadingRow(const QModelIndex& index)
{
    return index.data(kRowTypeRole).toInt() == 1;
}

QColor CStyledItemDelegate::colorOf(const QModelIndex& index, int role)
{
    const QVariant value = index.data(role);
    if (value.userType() == QMetaType::QBrush)
        return value.value<QBrush>().color();
    if (value.userType() == QMetaType::QColor)
        return value.value<QColor>();
    return QColor(value.toString());
}

void CStyledItemDelegate::drawFilledButton(QPainter* painter, const QStyleOptionButton& button)
{
    QColor fill(QStringLiteral("#29a1f7"));
    if (hovered(button))
        fill = QColor(pressed(button) ? QStringLiteral("#2087d3") : QStringLiteral("#4ab0fb"));
    fillRounded(painter, button.rect, fill, QColor());
    drawCentredText(painter, button, QColor(QStringLiteral("#ffffff")));
}

void CStyledItemDelegate::drawOutlinedButton(QPainter* painter, const QStyleOptionButton& button)
{
    if (!hovered(button)) {
        fillRounded(painter, button.rect, QColor(QStringLiteral("#ffffff")), QColor(QStringLiteral("#2087d3")));
        drawCentredText(painter, button, QColor(QStringLiteral("#2087d3")));
        return;
    }
    const QColor fill(pressed(button) ? QStringLiteral("#29a1f7") : QStringLiteral("#4ab0fb"));
    fillRounded(painter, button.rect, fill, QColor());
    drawCentredText(painter, button, QColor(QStringLiteral("#ffffff")));
}

void CStyledItemDelegate::drawTextLink(QPainter* painter, const QStyleOptionButton& button)
{
    drawCentredText(painter, button, QColor(hovered(button) ? QStringLiteral("#2087d3") : QStringLiteral("#29a1f7")));
}

void CStyledItemDelegate::placeOutOfReach(QStyleOptionButton& button, const QRect& cell)
{
    button.rect = cell.adjusted(0, 0, -100, -100);
}

void CStyledItemDelegate::fillHeadingRow(QPainter* painter, const QRect& cell)
{
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor(QString::fromLatin1(kHeadingColor)));
    painter->drawRect(cell.adjusted(0, 0, 8, 0));
    painter->restore();
}

void CStyledItemDelegate::drawBottomLine(QPainter* painter, const QRect& cell) const
{
    if (!m_bBottomLine)
        return;
    painter->save();
    painter->setPen(QColor(QString::fromLatin1(kLineColor)));
    const int y = cell.top() + cell.height() - 1;
    painter->drawLine(cell.left(), y, cell.left() + cell.width(), y);
    painter->restore();
}

void CStyledItemDelegate::repaintParent() const
{
    QWidget* widget = parentWidget();
    if (!widget)
        return;
    if (auto* view = qobject_cast<QAbstractItemView*>(widget))
        view->viewport()->repaint();
    else
        widget->repaint();
}

bool CStyledItemDelegate::editorEvent(
    QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const auto type = event->type();
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonRelease) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
        const auto it = m_buttons.find(index);
        if (it != m_buttons.end()) {
            for (int number = 0; number < it->size(); ++number) {
                QStyleOptionButton& button = (*it)[number];
                if (!button.rect.contains(pos.x(), pos.y()))
                    continue;
                if (type == QEvent::MouseButtonPress) {
                    button.state |= QStyle::State_Sunken;
                    repaintParent();
                    break;
                }
                button.state &= ~QStyle::State_Sunken;
                repaintParent();
                // The receiver may remove the row: nothing here touches the
                // cell after the signal.
                const QModelIndex clicked = index;
                emit sg_button_clicked(clicked, number);
                return false;
            }
        }
    } else if (type == QEvent::MouseMove) {
        const QPoint pos = static_cast<QMouseEvent*>(event)->pos();
        bool overButton = false;
        const auto it = m_buttons.find(index);
        if (it != m_buttons.end()) {
            for (QStyleOptionButton& button : *it) {
                if (button.rect.contains(pos.x(), pos.y())) {
                    button.state |= QStyle::State_MouseOver;
                    overButton = true;
                } else {
                    button.state &= ~QStyle::State_MouseOver;
                }
            }
        }
        if (QWidget* widget = parentWidget()) {
            if (auto* view = qobject_cast<QAbstractItemView*>(widget))
                view->viewport()->update();
            else
                widget->update();
            const Qt::CursorShape shape = widget->cursor().shape();
            if (overButton && shape == Qt::ArrowCursor)
                widget->setCursor(Qt::PointingHandCursor);
            else if (!overButton && shape == Qt::PointingHandCursor)
                widget->setCursor(Qt::ArrowCursor);
        }
    }
    return QStyledItemDelegate::editorEvent(event, model, option, index);
}
