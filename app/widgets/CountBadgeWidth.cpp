#include "CountBadgeWidth.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

int CountBadgeWidth(QLabel* badge, int size)
{
    if (badge->text().size() <= 3)
        return size;
    // The digits' font comes from the badge's style sheet.
    badge->ensurePolished();
    const int text = QFontMetrics(badge->font()).horizontalAdvance(badge->text());
    return std::max(size, text + size / 2);
}
