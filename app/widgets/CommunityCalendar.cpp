#include "CommunityCalendar.h"

#include <QBrush>
#include <QColor>
#include <QDateTime>
#include <QTextCharFormat>

namespace {

// No record of the community is older.
const QDate kFirstDay(2017, 1, 1);
// A month page shows at most six weeks, some of them outside the range.
constexpr int kPageDays = 42;

std::function<qint64()>& calendarClock()
{
    static std::function<qint64()> clock;
    return clock;
}

} // namespace

CommunityCalendar::CommunityCalendar(QWidget* parent)
    : QCalendarWidget(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setWindowOpacity(0.99);
    setFixedSize(250, 210);
    setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    updateRange();
    setSelectedDate(maximumDate());
}

QDate CommunityCalendar::dayOf(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::OffsetFromUTC, kUtcOffsetSecs).date();
}

QDate CommunityCalendar::today()
{
    const qint64 now = calendarClock() ? calendarClock()() : QDateTime::currentSecsSinceEpoch();
    return dayOf(now * 1000);
}

qint64 CommunityCalendar::dayStart(const QDate& day)
{
    return QDateTime(day, QTime(0, 0), Qt::OffsetFromUTC, kUtcOffsetSecs).toSecsSinceEpoch();
}

void CommunityCalendar::setClock(std::function<qint64()> clock)
{
    calendarClock() = std::move(clock);
}

void CommunityCalendar::updateRange()
{
    const QDate last = today();
    setDateRange(kFirstDay, last);
    // Qt draws days out of range like the others: grey them.
    setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat outside;
    outside.setForeground(QBrush(QColor(0xc0, 0xc4, 0xcc)));
    for (int i = 1; i <= kPageDays; ++i) {
        setDateTextFormat(last.addDays(i), outside);
        setDateTextFormat(kFirstDay.addDays(-i), outside);
    }
}

void CommunityCalendar::showEvent(QShowEvent* event)
{
    // A window left open past midnight offers the new day.
    if (maximumDate() != today())
        updateRange();
    QCalendarWidget::showEvent(event);
}
