#pragma once

#include <QRect>
#include <QVector>

#include <functional>

// The visible top-level windows of the desktop, taken when a screenshot
// starts, and which of them lies under a point. Rectangles are in screen
// coordinates; a point on a window's right or bottom edge is outside it.
struct TopLevelWindowEntry
{
    quintptr window = 0;
    QRect rect;
    int level = 1;
};

// Lists the windows topmost first. The default asks the X server and lists
// nothing on other platforms.
using TopLevelWindowSource = std::function<QVector<TopLevelWindowEntry>()>;
// An empty function restores the default.
void setTopLevelWindowSource(TopLevelWindowSource source);

void refreshTopLevelWindows();
void clearTopLevelWindows();
QVector<TopLevelWindowEntry> topLevelWindows();
// Appends a window with a non-empty rectangle to the list.
void addTopLevelWindow(quintptr window, const QRect& rect, int level);
// The listed window under (x, y); false when there is none.
bool topLevelWindowRectAt(int x, int y, QRect* out);
// The listed window's rectangle under (x, y), or the window found by asking
// the desktop now when live is true; (0, 0, 0, 0) when there is none.
QRect findTopLevelWindowRect(int x, int y, bool live);
// The topmost window under (x, y) asked of the desktop now; 0 when none.
quintptr windowAtPoint(int x, int y);

// The desktop's answer, topmost first, in logical pixels on the virtual
// desktop (implemented per platform).
QVector<TopLevelWindowEntry> enumerateTopLevelWindows();
