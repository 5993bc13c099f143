#pragma once

#include <QString>

#include <functional>

class CHVChatViewItem;
class HVMessage;

// The bubble of a message, or null when its type is not shown. The message
// stays owned by the caller and must outlive the bubble; it is never changed.
CHVChatViewItem* createChatViewItem(HVMessage* message);

// Whether createChatViewItem gives the message a bubble.
bool hasChatViewItem(HVMessage* message);

// Title-line time of a message: days are counted at UTC+8 whatever the
// machine's zone. nowSecs is the current time in seconds since the epoch.
QString chatTimeText(unsigned long long msecs, qint64 nowSecs);

// The clock the factory reads (seconds since the epoch); null restores the
// system clock.
void setChatViewClock(std::function<qint64()> clock);

// Resource picture of an expression code such as "[好耶]".
QString expressionImagePath(const QString& code);
