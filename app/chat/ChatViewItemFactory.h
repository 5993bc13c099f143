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

// The bubble's title-line time follows its message's, which the server's
// stamp of a sent line (a file sent after its upload, a line sent again)
// moves to the time it was sent.
void updateChatViewItemTime(CHVChatViewItem* item, const HVMessage* message);

// The clock the factory reads (seconds since the epoch); null restores the
// system clock.
void setChatViewClock(std::function<qint64()> clock);

// Resource picture of an expression code such as "[好耶]".
QString expressionImagePath(const QString& code);
