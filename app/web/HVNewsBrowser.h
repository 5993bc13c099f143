#pragma once

#include "FriendInfo.h"
#include "HVBrowserFrame.h"

#include <QList>
#include <memory>

class NewsCheck;

// The news page of the message page. It can also keep watch for news: one
// news-list request, then a check for newer news every minute on a pool
// thread, announced with sgLatestNews while the page exists.
class HVNewsBrowser : public HVBrowserFrame
{
    Q_OBJECT

public:
    explicit HVNewsBrowser(QWidget* parent = nullptr);
    // Ends this page's news check at once.
    ~HVNewsBrowser() override;

    // Asks the page to reload its news at once.
    void reloadNews();
    // Seconds since the epoch of the newest news known (the page's or the
    // service's).
    static qint64 lastNewsTime();
    // News checks still running in the process.
    static int runningPolls();

    // Members of a business group to hand to the page once it asks.
    void setGroupUsers(int groupId, const QList<FriendInfo>& members);
    void markGroupReady();
    void sendGroupUsers();
    // News up to this time (seconds) were read in an earlier run: the check
    // that loadNewsList starts counts only newer ones.
    void setReadTime(qint64 secs) { m_readTime = secs; }
    // Asks for the news list, then keeps checking for newer news.
    void loadNewsList();

signals:
    void sgLatestNews(int count);

public slots:
    void on_apiGetNewsList_finished(void* respon);
    void onEndFlushLatestNews(void* respon);
    // One check for newer news, in the background.
    void HasLatestNews();

protected:
    void handleJsCommand(const QString& type, const QVariantMap& params) override;

private:
    bool m_groupRequested = false;
    int m_pendingGroupId = 0;
    qint64 m_readTime = 0;
    QList<FriendInfo> m_pendingMembers;
    std::unique_ptr<NewsCheck> m_check;
};
