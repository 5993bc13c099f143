#pragma once

class QLabel;

// Width for an unread-count badge of the given height showing its current
// text: the circle for up to circleDigits digits; more digits widen it with
// rounded ends so that every digit shows, however large the count.
int CountBadgeWidth(QLabel* badge, int size, int circleDigits = 3);
