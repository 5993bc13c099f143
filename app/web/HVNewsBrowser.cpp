#include "HVNewsBrowser.h"

#include "ApiService.h"
#include "BackgroundWorker.h"
#include "JsLiteral.h"
#include "LatestNews.h"
#include "NewsCheck.h"
#include "NewsListBody.h"
#include "SessionData.h"

#include <QDateTime>
#include <QJsonDocument>

#include <algorithm>
#include <atomic>

namespace {

std::atomic<qint64> g_lastNewsTime { 0 };

// One look for news newer than the last known, on a pool thread; what it
// finds is kept and announced on the GUI thread, while the page exists.
NewsCheck::Look newsLook(HVNewsBrowser* page)
{
    return [page]() -> std::function<void()> {
        ApiResponse<LatestNews> reply;
        ApiService::instance()->getLatestNews(int(g_lastNewsTime.load()), &reply);
        if (!reply.isSuccess() || reply.body.hasNewMsg <= 0)
            return {};
        const LatestNews news = reply.body;
        return [page, news] {
            g_lastNewsTime.store(news.now);
            SessionData::setLatestNews(news);
            emit page->sgLatestNews(news.hasNewMsg);
        };
    };
}

} // namespace

HVNewsBrowser::HVNewsBrowser(QWidget* parent)
    : HVBrowserFrame(parent)
    , m_check(std::make_unique<NewsCheck>(newsLook(this)))
{
    loadUrl(
        buildPageUrl(QStringLiteral("/news/view/index"), QStringLiteral("/static/jzt/dist/news.html#/news/view/index")),
        false);
}

HVNewsBrowser::~HVNewsBrowser()
{
    // Before anything of the page goes: a find on its way is dropped.
    m_check->stop();
}

void HVNewsBrowser::reloadNews()
{
    runScriptNow(QStringLiteral("window.jsBundle.newsReload(1);"));
}

qint64 HVNewsBrowser::lastNewsTime()
{
    return g_lastNewsTime.load();
}

int HVNewsBrowser::runningPolls()
{
    return NewsCheck::running();
}

void HVNewsBrowser::handleJsCommand(const QString& type, const QVariantMap& params)
{
    if (type == QLatin1String("updateNewsTime"))
        g_lastNewsTime.store(params.value(QStringLiteral("updateTime")).toLongLong());
    else if (type == QLatin1String("newsGroup"))
        markGroupReady();
}

void HVNewsBrowser::setGroupUsers(int groupId, const QList<FriendInfo>& members)
{
    m_pendingGroupId = groupId;
    m_pendingMembers = members;
}

void HVNewsBrowser::markGroupReady()
{
    m_groupRequested = true;
    if (m_pendingGroupId > 0 && !m_pendingMembers.isEmpty())
        sendGroupUsers();
}

void HVNewsBrowser::sendGroupUsers()
{
    QVariantList members;
    for (const FriendInfo& member : qAsConst(m_pendingMembers))
        members << member.toMap();
    const QVariantMap group { { QStringLiteral("groupID"), m_pendingGroupId },
        { QStringLiteral("groupMembers"), members } };
    const QString json = QString::fromUtf8(QJsonDocument::fromVariant(group).toJson(QJsonDocument::Compact));
    // Names come from the server: the page gets them through a string literal.
    runScriptNow(QStringLiteral("window.jsBundle.setGroupUser(JSON.parse(%1));").arg(jsStringLiteral(json)));
    m_pendingGroupId = 0;
    m_pendingMembers.clear();
}

void HVNewsBrowser::loadNewsList()
{
    BackgroundWorker::instance()->start(
        []() -> void* {
            auto* reply = new ApiResponse<NewsListBody>;
            ApiService::instance()->getNewsList(0, 0, QString(), reply);
            return reply;
        },
        this, &HVNewsBrowser::on_apiGetNewsList_finished);
}

void HVNewsBrowser::on_apiGetNewsList_finished(void* respon)
{
    std::unique_ptr<ApiResponse<NewsListBody>> reply(static_cast<ApiResponse<NewsListBody>*>(respon));
    qint64 known = QDateTime::currentSecsSinceEpoch();
    if (reply && reply->isSuccess() && !reply->body.organActivitys.isEmpty()) {
        const NewsDetail& first = reply->body.organActivitys.constFirst();
        known = first.updateTime;
        LatestNews latest;
        latest.loadMap(first.toMap());
        SessionData::setLatestNews(latest);
    }
    // What the user read before is not news again.
    g_lastNewsTime.store(std::max(known, m_readTime));
    // One check per page; it runs until the page goes.
    m_check->start();
}

void HVNewsBrowser::onEndFlushLatestNews(void* respon)
{
    delete static_cast<ApiResponse<LatestNews>*>(respon);
}

void HVNewsBrowser::HasLatestNews()
{
    // A look of its own, never on the GUI thread; announced like the
    // repeating ones while this page exists.
    m_check->lookOnce();
}
