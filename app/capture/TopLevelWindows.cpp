#include "TopLevelWindows.h"

namespace {

QVector<TopLevelWindowEntry>& windowList()
{
    static QVector<TopLevelWindowEntry> list;
    return list;
}

TopLevelWindowSource& windowSource()
{
    static TopLevelWindowSource source;
    return source;
}

QVector<TopLevelWindowEntry> currentDesktopWindows()
{
    const TopLevelWindowSource& source = windowSource();
    return source ? source() : enumerateTopLevelWindows();
}

} // namespace

void setTopLevelWindowSource(TopLevelWindowSource source)
{
    windowSource() = std::move(source);
}

void clearTopLevelWindows()
{
    windowList().clear();
}

void refreshTopLevelWindows()
{
    clearTopLevelWindows();
    for (const TopLevelWindowEntry& entry : currentDesktopWindows())
        addTopLevelWindow(entry.window, entry.rect, 1);
}

QVector<TopLevelWindowEntry> topLevelWindows()
{
    return windowList();
}

void addTopLevelWindow(quintptr window, const QRect& rect, int level)
{
    if (rect.isEmpty())
        return;
    windowList().append({ window, rect, level });
}

bool topLevelWindowRectAt(int x, int y, QRect* out)
{
    const TopLevelWindowEntry* candidate = nullptr;
    for (const TopLevelWindowEntry& entry : windowList()) {
        // Deeper entries follow their parent: only those may beat it.
        if (candidate && entry.level <= candidate->level)
            break;
        if (entry.rect.contains(x, y) && (!candidate || entry.level > candidate->level))
            candidate = &entry;
    }
    if (!candidate)
        return false;
    if (out)
        *out = candidate->rect;
    return true;
}

quintptr windowAtPoint(int x, int y)
{
    for (const TopLevelWindowEntry& entry : currentDesktopWindows()) {
        if (entry.rect.contains(x, y))
            return entry.window;
    }
    return 0;
}

QRect findTopLevelWindowRect(int x, int y, bool live)
{
    QRect found(0, 0, 0, 0);
    if (!live) {
        topLevelWindowRectAt(x, y, &found);
        return found;
    }
    for (const TopLevelWindowEntry& entry : currentDesktopWindows()) {
        if (entry.rect.contains(x, y))
            return entry.rect;
    }
    return found;
}
