// News and the community's announcements.
#include "StandinRestServer.h"

#include "AnnouncementBody.h"
#include "AnnouncementDetail.h"
#include "LatestNews.h"
#include "NewsListBody.h"
#include "StandinRestServerUtil.h"

using namespace StandinRestServerUtil;

// Asks announcements() for the list and searches it, so the detail cannot differ from what the
// list shows. That list holds the single id 1; any other id, including the 0 of a missing
// parameter, ends in the 404.
QVariant StandinRestServer::announcementDetail(const Call& call)
{
    AnnouncementBody list;
    list.loadMap(announcements(call).toMap());
    const int id = call.param.value(QStringLiteral("id")).toInt();
    for (const AnnouncementInfo& info : list.announcements) {
        if (info.id == id) {
            AnnouncementDetail body;
            body.announcement = info;
            return body.toMap();
        }
    }
    throw Refusal { QStringLiteral("404"), QStringLiteral("公告不存在") };
}

QVariant StandinRestServer::newsList(const Call& call)
{
    const QString keyword = call.param.value(QStringLiteral("keyWord")).toString();
    NewsListBody body;
    for (int i = 0; i < m_seed.news.size(); ++i) {
        const StandinSeed::News& news = m_seed.news.at(i);
        if (!matches(keyword, { news.title, news.content }))
            continue;
        // May be null for an unknown organisation; the abbreviation is then left empty.
        const StandinSeed::Organ* organ = organById(news.organId);
        NewsDetail detail;
        detail.id = news.id;
        detail.aID = news.id;
        detail.title = news.title;
        detail.content = news.content;
        detail.organID = news.organId;
        detail.organAbbr = organ ? organ->abbr : QString();
        detail.status = 1;
        detail.isOpen = 1;
        // The index is the one in the seed, not in the filtered answer, so an item keeps its time
        // whatever the keyword.
        detail.createTime = newsTime(i);
        detail.updateTime = detail.createTime;
        body.organActivitys << detail;
    }
    return body.toMap();
}

int StandinRestServer::newsTime(int index) const
{
    // An hour apart, the last seeded an hour before the first start: listed
    // oldest first, so a client that keeps the first one's time has news to show.
    return static_cast<int>(m_seed.seededAtMs / 1000) - 3600 * (m_seed.news.size() - index);
}

QVariant StandinRestServer::latestNews(const Call& call)
{
    // Only news newer than the time asked about is new.
    const int since = call.param.value(QStringLiteral("time")).toInt();
    LatestNews body;
    body.now = secondsNow();
    for (int i = 0; i < m_seed.news.size(); ++i) {
        // An item exactly as old as the time asked about is not new, so a client sending the time
        // of the last item it saw does not get it again.
        if (newsTime(i) <= since)
            continue;
        const StandinSeed::News& news = m_seed.news.at(i);
        const StandinSeed::Organ* organ = organById(news.organId);
        ++body.hasNewMsg;
        // Each newer item overwrites the one before. Since times rise with the index, the title
        // and author left at the end are those of the newest, while hasNewMsg has counted all of
        // them.
        body.title = news.title;
        body.author = organ ? organ->abbr : QString();
    }
    m_log(QStringLiteral("news check by %1 since %2: %3 new").arg(call.user->userName).arg(since).arg(body.hasNewMsg));
    return body.toMap();
}

// One fixed announcement, built anew for each request; announcementDetail searches this same
// answer.
QVariant StandinRestServer::announcements(const Call&)
{
    AnnouncementBody body;
    AnnouncementInfo info;
    info.id = 1;
    info.title = QStringLiteral("欢迎使用本地社区");
    info.content = QStringLiteral("这是一个本机运行的演示社区，数据仅供试用。");
    info.isEffective = 1;
    // The period is reckoned from the moment of the request, from one day back to 365 days ahead,
    // so it never runs out.
    info.startTime = secondsNow() - 86400;
    info.endTime = secondsNow() + 86400 * 365;
    body.announcements << info;
    return body.toMap();
}
