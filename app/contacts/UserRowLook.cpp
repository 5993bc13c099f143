#include "UserRowLook.h"

#include "CellImage.h"
#include "HVUiHelper.h"

#include <QBrush>
#include <QModelIndex>

namespace {

QColor colorAt(const QModelIndex& index, int role)
{
    const QVariant value = index.data(role);
    if (value.userType() == QMetaType::QBrush)
        return value.value<QBrush>().color();
    return QColor(value.toString());
}

QString defaultPicture(int kind, bool withPersonDefault)
{
    switch (kind) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 6:
        return QStringLiteral(":/Resources/alliance_smalldefaultavater.png");
    case 7:
    case 8:
    case -3:
    case -2:
        return QStringLiteral(":/Resources/organization_bigdefaultavater.png");
    case -7:
        return withPersonDefault ? QStringLiteral(":/Resources/person_smalldefaultavater.png") : QString();
    default:
        return QString();
    }
}

} // namespace

UserRowLook UserRowLook::of(const QModelIndex& index, bool showPresence, bool withPersonDefault, QWidget* view)
{
    UserRowLook look;
    look.nameColor = colorAt(index, Qt::UserRole + 5);
    look.secondColor = colorAt(index, Qt::UserRole + 6);
    look.avatar = LoadCellImage(index.data(Qt::UserRole + 2).toString(), view);
    if (look.avatar.isNull()) {
        const QString fallback = defaultPicture(index.data(Qt::UserRole + 18).toInt(), withPersonDefault);
        if (!fallback.isEmpty())
            look.avatar = LoadCellImage(fallback, view);
    }
    if (!showPresence)
        return look;
    const QVariant presence = index.data(Qt::UserRole + 31);
    if (!presence.isValid())
        return look;
    switch (presence.toInt()) {
    case 0:
        look.nameColor = look.secondColor = QColor(QStringLiteral("#999999"));
        if (!look.avatar.isNull())
            look.avatar = grayImage(look.avatar);
        break;
    case 2:
        look.badge = QStringLiteral(":/Resources/mainmenu/online_leave.png");
        break;
    case 3:
        look.badge = QStringLiteral(":/Resources/mainmenu/online_busy.png");
        break;
    default:
        break;
    }
    return look;
}
