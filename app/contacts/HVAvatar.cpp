#include "HVAvatar.h"

HVAvatar::HVAvatar(QWidget* parent)
    : QLabel(parent)
{
    setStyleSheet(QStringLiteral("border-radius:2px;"));
}

void HVAvatar::setAvatar(int kind, const QStringList& ids)
{
    m_kind = kind;
    if (ids != m_ids)
        m_ids = ids;
    update();
}

void HVAvatar::setImageSize(int size, int radius)
{
    m_imageSize = size;
    m_radius = radius;
    update();
}
