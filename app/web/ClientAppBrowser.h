#pragma once

#include "Cef3Event.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWebEngineView>

class ClientHandler;
class QWidget;

// The page controller of one frame: it makes the page's view inside the
// frame, loads addresses and runs scripts in it, and owns the handler that
// answers the engine for that page.
class ClientAppBrowser final
{
public:
    ClientAppBrowser();
    ~ClientAppBrowser();
    ClientAppBrowser(const ClientAppBrowser&) = delete;
    ClientAppBrowser& operator=(const ClientAppBrowser&) = delete;

    // Makes the view inside parent on the event loop's next turn, or when
    // PageStart lets pages begin; the handler then reports the browser's
    // creation.
    void CreateBrowser(QWidget* parent);
    // The first address ever loaded becomes the home address. Without a
    // browser only that is recorded.
    void LoadURL(const QString& url);
    // Runs a script in the page's main frame at once; nothing without a browser.
    void ExecuteJavaScript(const QString& script);
    // Fits the view to the rectangle, given in device pixels.
    void resize(const QRect& rect);

    template <typename Receiver>
    void connectEvents(Receiver* receiver, void (Receiver::*slot)(Cef3EventType, QString))
    {
        QObject::connect(handlerEvent(), &Cef3Event::Cef3Communication, receiver, slot);
    }

    ClientHandler* handler() const { return m_handler; }
    QWebEngineView* view() const { return m_view; }
    bool hasBrowser() const { return m_view != nullptr; }
    QString homeUrl() const { return m_homeUrl; }

private:
    void createView(QWidget* parent);
    Cef3Event* handlerEvent() const;

    QString m_homeUrl;
    ClientHandler* m_handler = nullptr;
    QPointer<QWebEngineView> m_view;
};
