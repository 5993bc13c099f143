#pragma once

#include <QCalendarWidget>
#include <QDate>

#include <functional>

// The date popup of the history and hand-over windows. Its days are the
// community's (UTC+8) whatever the machine's zone, so the day a user picks is
// the day whose messages are shown: from the first day of the records to the
// community's today; later days are drawn as not to be chosen.
class CommunityCalendar : public QCalendarWidget
{
    Q_OBJECT

public:
    static constexpr int kUtcOffsetSecs = 8 * 3600;

    explicit CommunityCalendar(QWidget* parent = nullptr);

    // The community's day of a time (milliseconds since the epoch), and its today.
    static QDate dayOf(qint64 msecs);
    static QDate today();
    // The day's first second, in seconds since the epoch.
    static qint64 dayStart(const QDate& day);
    // The clock read for today (seconds since the epoch); null restores the system clock.
    static void setClock(std::function<qint64()> clock);

    // Moves the last day that can be chosen to the community's today.
    void updateRange();

protected:
    void showEvent(QShowEvent* event) override;
};
