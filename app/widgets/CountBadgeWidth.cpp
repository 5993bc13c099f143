#include "CountBadgeWidth.h"

#include <QFontMetrics>
#include <QLabel>

#include <algorithm>

int CountBadgeWidth(QLabel* badge, int size, int circleDigits)
{
    if (badge->text().size() <= circleDigits)
        return size;
    // The digits' font comes from the badge's style sheet.
    badge->ensurePolished();
    const int text = QFontMetrics(badge->font()).horizontalAdvance(badge->text());
    return std::max(size, text + size / 2);
}
