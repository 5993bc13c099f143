#include "HVNewsBrowser.h"

#include "ApiService.h"
#include "BackgroundWorker.h"
#include "JsLiteral.h"
#include "LatestNews.h"
#include "NewsListBody.h"
#include "SessionData.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QMutex>
#include <QPointer>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>

namespace {

constexpr int kPollIntervalMs = 60 * 1000;

std::atomic<qint64> g_lastNewsTime { 0 };
std::atomic<int> g_runningPolls { 0 };

} // namespace

// The state one news check shares with its page: the page ends it, and
// what it finds reaches the page only while the page exists.
struct NewsPoll
{
    QMutex mutex;
    QWaitCondition wake;
    bool stopped = false;
    QPointer<HVNewsBrowser> page; // read on the GUI thread only

    void stop()
    {
        QMutexLocker locker(&mutex);
        stopped = true;
        wake.wakeAll();
    }
    bool isStopped()
    {
        QMutexLocker locker(&mutex);
        return stopped;
    }
    // Waits the interval; false when stopped meanwhile.
    bool waitInterval()
    {
        QMutexLocker locker(&mutex);
        if (!stopped)
            wake.wait(&mutex, kPollIntervalMs);
        return !stopped;
    }
};

namespace {

// One check: asks for news newer than the last known and announces them.
void checkLatestNews(const std::shared_ptr<NewsPoll>& poll)
{
    ApiResponse<LatestNews> reply;
    ApiService::instance()->getLatestNews(int(g_lastNewsTime.load()), &reply);
    if (!reply.isSuccess() || reply.body.hasNewMsg <= 0 || poll->isStopped())
        return;
    g_lastNewsTime.store(reply.body.now);
    SessionData::setLatestNews(reply.body);
    const int count = reply.body.hasNewMsg;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [poll, count] {
            if (poll->page && !poll->isStopped())
                emit poll->page->sgLatestNews(count);
        },
        Qt::QueuedConnection);
}

} // namespace

HVNewsBrowser::HVNewsBrowser(QWidget* parent)
    : HVBrowserFrame(parent)
{
    loadUrl(
        buildPageUrl(QStringLiteral("/news/view/index"), QStringLiteral("/static/jzt/dist/news.html#/news/view/index")),
        false);
}

HVNewsBrowser::~HVNewsBrowser()
{
    if (m_poll)
        m_poll->stop();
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
    return g_runningPolls.load();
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
    if (reply && reply->isSuccess() && !reply->body.organActivitys.isEmpty()) {
        const NewsDetail& first = reply->body.organActivitys.constFirst();
        g_lastNewsTime.store(first.updateTime);
        LatestNews latest;
        latest.loadMap(first.toMap());
        SessionData::setLatestNews(latest);
    } else {
        g_lastNewsTime.store(QDateTime::currentSecsSinceEpoch());
    }
    startPoll();
}

void HVNewsBrowser::startPoll()
{
    // One check per page.
    if (m_poll)
        return;
    m_poll = std::make_shared<NewsPoll>();
    m_poll->page = this;
    const std::shared_ptr<NewsPoll> poll = m_poll;
    ++g_runningPolls;
    QThreadPool::globalInstance()->start([poll] {
        do {
            if (poll->isStopped())
                break;
            checkLatestNews(poll);
        } while (poll->waitInterval());
        --g_runningPolls;
    });
}

void HVNewsBrowser::onEndFlushLatestNews(void* respon)
{
    delete static_cast<ApiResponse<LatestNews>*>(respon);
}

void HVNewsBrowser::HasLatestNews()
{
    // A check of its own, never on the GUI thread; it is announced like the
    // poll's while this page exists.
    auto poll = std::make_shared<NewsPoll>();
    poll->page = this;
    QThreadPool::globalInstance()->start([poll] { checkLatestNews(poll); });
}
