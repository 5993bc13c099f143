#pragma once

#include "RepeatedWarning.h"

#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QWebEnginePage;
class QWebEngineUrlRequestInfo;

// Keeps a page in its place: which new windows open in it, which
// navigations of its main frame go, and that no document of another origin
// answers for the page's addresses.
//
// Only the community's own documents move the page or open windows in it: a
// foreign frame in it (an advert, a map) may not, with a click or without,
// by any road: a request (stopped by the profile's interceptor, which alone
// knows who started it), an address the engine serves itself (blob:,
// about:, data:, filesystem:) or a service worker of its own, which would
// answer the page's requests in the interceptor's place. A frame whose
// windows keep being refused is unloaded by its real origin.
class PageGuard final : public QObject
{
    Q_OBJECT

public:
    // Whether an address's documents are the community's.
    using TrustCheck = std::function<bool(const QUrl& url)>;

    PageGuard(QWebEnginePage* page, TrustCheck trusted);

    // The page the engine gets for a new window of the guarded page.
    QWebEnginePage* createWindow();
    // A navigation of the guarded page's main frame that does not go (it is
    // logged); typedByClient for the client's own load.
    bool refusesNavigation(const QUrl& url, bool typedByClient);

    // The profile's interceptor asks first, for every request: true when
    // the request was decided here.
    static bool interceptRequest(QWebEngineUrlRequestInfo& info);

    // How long the pop-ups that come without a click stay off after a
    // burst of refused ones (tests shorten it).
    static void setPopupPauseMs(int ms);

signals:
    // The main frame shows a document the engine made without asking the
    // client (an empty one from a foreign frame): the page goes back to the
    // address it left.
    void returnAsked(const QUrl& url);

private:
    void openInPlace(const QUrl& url, const QUrl& initiator);
    void noteRefused(const QString& why);
    // A refusal of what a document asked: the source is its origin, any
    // address without a web origin is a document of no origin.
    void noteRefusedFrom(const QString& why, const QUrl& source);
    void unloadFramesOf(const QString& origin);

    QWebEnginePage* m_page;
    TrustCheck m_trusted;
    // The address of the last document the main frame showed that was not
    // one the engine made itself.
    QUrl m_lastAddress;
    // New windows' pages waiting for their address, oldest first.
    QList<QPointer<QWebEnginePage>> m_waitingPopups;
    QElapsedTimer m_lastPopup;
    QElapsedTimer m_popupBurst;
    int m_popupBurstRefusals = 0;
    bool m_popupsPaused = false;
    QHash<QString, int> m_refusedSources;
    RepeatedWarning m_refusedPopups { "more pop-ups refused" };
    RepeatedWarning m_refusedNavigations { "more navigations refused" };
};
