#include "CUserSimpleInfoDelegate.h"

#include "CellImage.h"
#include "MaskImages.h"
#include "UserRowLook.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPixmap>

namespace {

constexpr auto kPersonDefault = ":/Resources/person_smalldefaultavater.png";

QString presenceSuffix(const QVariant& presence)
{
    if (!presence.isValid())
        return QString();
    switch (presence.toInt()) {
    case 0:
        return QStringLiteral(" [离线]");
    case 1:
        return QStringLiteral(" [在线]");
    case 2:
        return QStringLiteral(" [离开]");
    case 3:
        return QStringLiteral(" [忙碌]");
    default:
        return QString();
    }
}

// The last character of the name on a blue square, for people without a picture.
void drawLetterAvatar(QPainter* painter, const QPoint& topLeft, const QString& name)
{
    const QImage& mask = MaskImages::mask30();
    const QSize size = mask.isNull() ? QSize(30, 30) : mask.size();
    const QRect box(topLeft, size);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QColor(QStringLiteral("#3296fa")));
    painter->setBrush(QColor(QStringLiteral("#3296fa")));
    painter->drawRoundedRect(box, 3, 3);
    QFont font(QStringLiteral("微软雅黑"));
    font.setPointSize(int(0.4 * size.height()));
    painter->setFont(font);
    painter->setPen(QColor(QStringLiteral("#ffffff")));
    painter->drawText(box, Qt::AlignCenter, name.isEmpty() ? QString() : name.right(1));
    painter->restore();
}

} // namespace

CUserSimpleInfoDelegate::CUserSimpleInfoDelegate(QObject* parent)
    : CStyledItemDelegate(parent)
{
}

void CUserSimpleInfoDelegate::paint(
    QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    paintBase(painter, option, index);
    if (!friendModel(index))
        return;
    const QRect cell = option.rect;
    const QString name = index.data(Qt::UserRole + 3).toString();
    if (isHeadingRow(index)) {
        painter->save();
        painter->fillRect(cell, QColor(QStringLiteral("#e8e8e8")));
        painter->setPen(QColor(QStringLiteral("#999999")));
        painter->drawText(QRect(cell.left() + 5, cell.top(), cell.width() - 5, cell.height()),
            Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
        painter->restore();
        drawBottomLine(painter, cell);
        return;
    }
    const QRect area = cell.adjusted(10, 0, -10, 0);
    const UserRowLook look = UserRowLook::of(index, m_bShowPresence, false, parentWidget());
    const QPoint avatarAt(area.left(), area.top() + 10);
    if (look.avatar.isNull() || index.data(Qt::UserRole + 2).toString() == QLatin1String(kPersonDefault))
        drawLetterAvatar(painter, avatarAt, name);
    else
        DrawRoundedAvatar(painter, avatarAt, look.avatar);
    if (!look.badge.isEmpty()) {
        const QPixmap badge(look.badge);
        painter->drawPixmap(area.left() + 30 - badge.width(), area.top() + 40 - badge.height(), badge);
    }

    if (QWidget* widget = parentWidget()) {
        const QFontMetrics metrics(widget->font());
        const QString text = name + presenceSuffix(index.data(Qt::UserRole + 31));
        painter->save();
        painter->setFont(widget->font());
        painter->setPen(look.nameColor);
        const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
        if (index.data(Qt::UserRole + 22).toBool()) {
            const QString shown = metrics.elidedText(text, Qt::ElideRight, area.width() - 134);
            const int width = metrics.horizontalAdvance(shown);
            painter->drawText(QRect(area.left() + 40, area.top(), width, area.height()), flags, shown);
            painter->drawPixmap(area.left() + width + 50, area.top() + 15,
                QPixmap(QStringLiteral(":/Resources/friendpage/bossunits.png")));
        } else {
            painter->drawText(QRect(area.left() + 40, area.top(), area.width() - 40, area.height()), flags,
                metrics.elidedText(text, Qt::ElideRight, area.width() - 40));
        }
        painter->restore();
    }
    drawBottomLine(painter, cell);
}
