#include "CTKSGraphicsView.h"

#include <QScrollBar>
#include <QTimer>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "CHVChatViewItem.h"
#include "ChatMessage.h"
#include "ChatSession.h"
#include "ChatViewItemFactory.h"
#include "HVSession.h"
#include "NoticeMessage.h"

// The view's pages: the newest lines when a conversation opens, older ones
// placed above a page at a time as she scrolls up to them, the marks of the
// gaps in a room's history among them, and the pages of the history window.

namespace {

constexpr int kPageTypeText = 2;
constexpr int kPageTypeImage = 5;
constexpr int kPageTypeNotice = 12;

bool passes(const HVMessage* message, int typeFilter)
{
    return typeFilter == CTKSGraphicsView::kAllTypes || int(message->getType()) == typeFilter;
}

// Until a bubble is laid out its row takes about what its kind takes with
// one line of text: only the scroll range moves when the real size comes.
int estimatedHeight(const HVMessage* message)
{
    switch (int(message->getType())) {
    case kPageTypeText:
        return 66;
    case kPageTypeNotice:
        return 30;
    case kPageTypeImage:
        return 150;
    default:
        return 110;
    }
}

} // namespace

int CTKSGraphicsView::addFiltered(const QList<HVMessage*>& messages, int typeFilter)
{
    // The bubbles are built as their rows come into view.
    int added = 0;
    QVector<PendingItem> rows;
    for (HVMessage* message : messages) {
        if (!passes(message, typeFilter))
            continue;
        ++added;
        const QString id = message->getID();
        if (items.contains(id) || !hasChatViewItem(message))
            continue;
        items.insert(id, nullptr);
        rows.append({ id, estimatedHeight(message) });
    }
    addPendingItems(rows);
    return added;
}

QList<HVMessage*> CTKSGraphicsView::newestPage(
    unsigned long long before, bool bounded, int typeFilter, bool* more) const
{
    *more = false;
    HVSession* s = getCurSession();
    if (!s)
        return {};
    // A room of 10,000 lines is opened with its newest: each line's time is
    // read once, all lines together, the rest of a line only for the page's.
    std::vector<std::pair<unsigned long long, HVMessage*>> older;
    const QList<HVMessage*> all = s->getMsgList();
    const std::vector<unsigned long long> times = HVMessage::timesOf(all);
    older.reserve(size_t(all.size()));
    for (int i = 0; i < all.size(); ++i) {
        const unsigned long long time = times[size_t(i)];
        if (!bounded || time < before)
            older.emplace_back(time, all.at(i));
    }
    // Newest first, put in order only as far as the page reaches: the
    // lines before `ordered` are in order and none older than one after it.
    const auto newer = [](const auto& a, const auto& b) { return a.first > b.first; };
    size_t ordered = 0;
    const auto orderNext = [&older, &ordered, &newer] {
        const size_t end = std::min(older.size(), std::max(size_t(kShownPage), 2 * ordered));
        if (end < older.size())
            std::nth_element(older.begin() + long(ordered), older.begin() + long(end), older.end(), newer);
        std::sort(older.begin() + long(ordered), older.begin() + long(end), newer);
        ordered = end;
    };
    size_t next = 0;
    int rows = 0;
    for (; next < older.size() && rows < kShownPage; ++next) {
        if (next == ordered)
            orderNext();
        HVMessage* message = older[next].second;
        if (passes(message, typeFilter) && hasChatViewItem(message))
            ++rows;
    }
    // The oldest millisecond whole: lines older than the page are then
    // exactly those before its oldest time.
    while (next > 0 && next < older.size()) {
        if (next == ordered)
            orderNext();
        if (older[next].first != older[next - 1].first)
            break;
        ++next;
    }
    *more = next < older.size();
    older.resize(next);
    // The rest of the order is read only where times are equal.
    std::sort(older.begin(), older.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : ChatSession::messageTimeLess(a.second, b.second);
    });
    QList<HVMessage*> page;
    page.reserve(int(older.size()));
    for (const auto& line : older)
        page << line.second;
    return page;
}

void CTKSGraphicsView::loadMessages(const QString& id, int typeFilter)
{
    sessionId = id;
    if (paged) {
        QList<HVMessage*> unshown;
        for (HVMessage* message : sortedMessages()) {
            if (passes(message, typeFilter) && !items.contains(message->getID()))
                unshown << message;
        }
        for (HVMessage* message : qAsConst(unshown))
            addMessage(message);
        return;
    }
    paged = true;
    pagedFilter = typeFilter;
    bool more = false;
    const QList<HVMessage*> page = newestPage(0, false, typeFilter, &more);
    earlierLines = more && !page.isEmpty();
    placedFrom = earlierLines ? page.constFirst()->getTime() : 0;
    holdChangesForEarlierRows(earlierLines);
    addFiltered(page, typeFilter);
    scheduleEarlierPage();
}

void CTKSGraphicsView::scheduleEarlierPage()
{
    if (!earlierLines || earlierPageDue)
        return;
    earlierPageDue = true;
    // Not inside the scroll bar's or the layout's own change.
    QTimer::singleShot(0, this, &CTKSGraphicsView::placeEarlierPage);
}

void CTKSGraphicsView::placeEarlierPage()
{
    earlierPageDue = false;
    if (!earlierLines)
        return;
    // Within a screen of the top; until the layout settles the view will
    // show its newest rows.
    const int screen = viewport()->height();
    const int above = m_bLayoutDeferred ? m_nContentHeight - screen : verticalScrollBar()->value();
    if (above >= screen)
        return;
    bool more = false;
    const QList<HVMessage*> page = newestPage(placedFrom, true, pagedFilter, &more);
    earlierLines = more && !page.isEmpty();
    if (!page.isEmpty())
        placedFrom = page.constFirst()->getTime();
    QVector<PendingItem> rows;
    for (HVMessage* message : page) {
        const QString messageId = message->getID();
        if (!passes(message, pagedFilter) || items.contains(messageId) || !hasChatViewItem(message))
            continue;
        items.insert(messageId, nullptr);
        rows.append({ messageId, estimatedHeight(message) });
    }
    addEarlierPendingItems(rows);
    if (!earlierLines)
        holdChangesForEarlierRows(false);
    // Marks whose places have come.
    const auto waiting = [this](const QPair<qint64, qint64>& gap) {
        return std::none_of(gapMarks.cbegin(), gapMarks.cend(), [&gap](const auto& mark) { return mark.second == gap.second; });
    };
    if (std::any_of(gapsGiven.cbegin(), gapsGiven.cend(), waiting)) {
        // They go among the lines just placed, above what she reads.
        QScrollBar* bar = verticalScrollBar();
        const bool atBottom = bar->value() >= bar->maximum();
        const int value = bar->value();
        const int maximum = bar->maximum();
        showGapMarks(QList<QPair<qint64, qint64>>(gapsGiven));
        if (!atBottom)
            bar->setValue(value + bar->maximum() - maximum);
    }
    scheduleEarlierPage();
}

int CTKSGraphicsView::loadLastMessages(int count, int typeFilter)
{
    if (count < 1)
        return 0;
    const QList<HVMessage*> all = sortedMessages();
    QList<HVMessage*> newest;
    for (int i = all.size() - 1; i >= 0 && newest.size() < count; --i) {
        if (passes(all[i], typeFilter))
            newest.prepend(all[i]);
    }
    return addFiltered(newest, typeFilter);
}

void CTKSGraphicsView::loadMessagesBetween(uint from, uint to, int typeFilter, int* added)
{
    QList<HVMessage*> between;
    for (HVMessage* message : sortedMessages()) {
        const unsigned long long secs = message->getTime() / 1000;
        if (secs >= from && secs < to)
            between << message;
    }
    const int count = addFiltered(between, typeFilter);
    if (added)
        *added = count;
}

void CTKSGraphicsView::loadPage(int start, int typeFilter)
{
    const QList<HVMessage*> all = sortedMessages();
    if (session) {
        addFiltered(all, typeFilter);
        return;
    }
    if (start < 0 || start >= all.size())
        return;
    addFiltered(all.mid(start, kPageSize), typeFilter);
}

int CTKSGraphicsView::lastPageStart()
{
    HVSession* s = getCurSession();
    const int n = s ? s->getMsgList().size() : 0;
    pageStart = qMax(0, n - kPageSize);
    return pageStart;
}

int CTKSGraphicsView::nextPageStart()
{
    HVSession* s = getCurSession();
    const int n = s ? s->getMsgList().size() : 0;
    if (pageStart + kPageSize < n)
        pageStart += kPageSize;
    return pageStart;
}

int CTKSGraphicsView::previousPageStart()
{
    pageStart = qMax(0, pageStart - kPageSize);
    return pageStart;
}

void CTKSGraphicsView::searchMessages(const QString& keyword, int* found)
{
    QList<HVMessage*> matches;
    for (HVMessage* message : sortedMessages()) {
        if (int(message->getType()) == kPageTypeText && ChatMessage(*message).getText().contains(keyword))
            matches << message;
    }
    const int count = addFiltered(matches, kAllTypes);
    if (found)
        *found = count;
}

int CTKSGraphicsView::rowFor(HVMessage* message) const
{
    HVSession* s = getCurSession();
    // From the bottom: live lines stop at once. A row of no message of the
    // session (the more item, a notice shown only here) is not passed, but
    // for a gap's mark, which goes where its gap is.
    for (int i = getCount() - 1; i >= 0; --i) {
        const QString key = rowKey(i);
        if (isGapMark(key))
            continue;
        HVMessage* shown = s && !key.isEmpty() ? s->getMessage(key) : nullptr;
        if (!shown || !ChatSession::messageTimeLess(message, shown))
            return i + 1;
    }
    return 0;
}

bool CTKSGraphicsView::isGapMark(const QString& key) const
{
    return std::any_of(gapMarks.cbegin(), gapMarks.cend(), [&key](const auto& mark) {
        return mark.first->getID() == key;
    });
}

void CTKSGraphicsView::showGapMarks(const QList<QPair<qint64, qint64>>& gaps)
{
    // The user reads where a mark was: what she sees stays.
    QScrollBar* bar = verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    const int value = bar->value();
    // Out of the marks before their rows go: the relayout that follows
    // may ask for the marks on screen. The notices outlive their rows.
    const auto old = std::exchange(gapMarks, {});
    for (const auto& mark : old) {
        if (CHVChatViewItem* item = items.take(mark.first->getID()))
            removeItem(item);
    }
    HVSession* s = getCurSession();
    gapsGiven = gaps;
    for (const auto& gap : gaps) {
        // Its place is among the older lines not placed yet: it comes with them.
        if (earlierLines && gap.first < static_cast<qint64>(placedFrom))
            continue;
        auto notice = std::make_unique<NoticeMessage>();
        notice->setID(QStringLiteral("%1_gap_%2").arg(sessionId).arg(gap.second));
        notice->setSessionId(sessionId);
        notice->setTime(static_cast<unsigned long long>(gap.first));
        notice->setText(QStringLiteral("以上消息未全部加载，继续上滑加载"));
        CHVChatViewItem* item = buildItem(notice.get());
        if (!item)
            continue;
        // Below the last line not later than the gap's start.
        int row = getCount();
        while (row > 0) {
            const QString key = rowKey(row - 1);
            HVMessage* shown = s && !key.isEmpty() && !isGapMark(key) ? s->getMessage(key) : nullptr;
            if (shown && shown->getTime() <= static_cast<unsigned long long>(gap.first))
                break;
            if (!shown && !isGapMark(key))
                break;
            --row;
        }
        insertItem(item, row);
        items.insert(notice->getID(), item);
        gapMarks.emplace_back(std::move(notice), gap.second);
    }
    if (!atBottom)
        bar->setValue(value);
}

QList<qint64> CTKSGraphicsView::gapMarksOnScreen() const
{
    QList<qint64> ends;
    const QRectF visible = mapToScene(viewport()->rect()).boundingRect();
    for (const auto& mark : gapMarks) {
        CHVChatViewItem* item = items.value(mark.first->getID());
        // Only rows in reach are laid out and in the scene.
        if (item && item->scene() == scene() && item->sceneBoundingRect().intersects(visible))
            ends << mark.second;
    }
    return ends;
}

int CTKSGraphicsView::gapMarkRow(qint64 end) const
{
    for (const auto& mark : gapMarks) {
        if (mark.second != end)
            continue;
        for (int i = 0; i < getCount(); ++i) {
            if (rowKey(i) == mark.first->getID())
                return i;
        }
    }
    return -1;
}

void CTKSGraphicsView::addUnshownMessages()
{
    HVSession* s = getCurSession();
    if (!s)
        return;
    // Older lines than those placed come with their pages.
    QList<HVMessage*> unshown;
    for (HVMessage* message : s->getMsgList()) {
        if ((!earlierLines || message->getTime() >= placedFrom) && !items.contains(message->getID()))
            unshown << message;
    }
    std::sort(unshown.begin(), unshown.end(), &ChatSession::messageTimeLess);
    for (HVMessage* message : qAsConst(unshown))
        addMessage(message);
}
