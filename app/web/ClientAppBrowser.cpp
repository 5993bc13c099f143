#include "ClientAppBrowser.h"

#include "ClientHandler.h"
#include "PageStart.h"
#include "WebEngine.h"

#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QMenu>
#include <QWebEngineView>

namespace {

// The page's view: its context menu is the handler's, and nothing can be
// dropped on it.
class PageView final : public QWebEngineView
{
public:
    PageView(ClientHandler* handler, QWidget* parent)
        : QWebEngineView(parent)
        , m_handler(handler)
    {
        setAcceptDrops(false);
    }

protected:
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (!m_handler)
            return;
        auto* menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        for (const ClientHandler::MenuEntry& entry : m_handler->contextMenuEntries()) {
            QAction* action = menu->addAction(entry.text);
            const int id = entry.id;
            const QPointer<ClientHandler> handler = m_handler;
            connect(action, &QAction::triggered, this, [handler, id] {
                if (handler)
                    handler->runContextMenuCommand(id);
            });
        }
        menu->popup(event->globalPos());
        event->accept();
    }
    void dragEnterEvent(QDragEnterEvent* event) override { event->ignore(); }
    void dragMoveEvent(QDragMoveEvent* event) override { event->ignore(); }
    void dropEvent(QDropEvent* event) override { event->ignore(); }

private:
    QPointer<ClientHandler> m_handler;
};

} // namespace

ClientAppBrowser::ClientAppBrowser()
{
    applyEngineSettings();
    m_handler = new ClientHandler;
}

ClientAppBrowser::~ClientAppBrowser()
{
    // Late engine events reach no frame.
    QObject::disconnect(m_handler->event(), nullptr, nullptr, nullptr);
    delete m_view;
    delete m_handler;
}

Cef3Event* ClientAppBrowser::handlerEvent() const
{
    return m_handler->event();
}

void ClientAppBrowser::CreateBrowser(QWidget* parent)
{
    m_handler->setParentWindow(parent);
    // The browser comes up asynchronously, as the engine's did: addresses
    // asked for meanwhile wait in the frame.
    PageStart::instance()->whenAllowed(parent, [this, parent] { createView(parent); });
}

void ClientAppBrowser::createView(QWidget* parent)
{
    if (m_view)
        return;
    m_view = new PageView(m_handler, parent);
    m_view->setPage(m_handler);
    m_view->setGeometry(parent->rect());
    m_view->show();
    m_handler->announceCreated();
}

void ClientAppBrowser::LoadURL(const QString& url)
{
    if (url.isEmpty())
        return;
    if (m_homeUrl.isEmpty()) {
        m_homeUrl = url;
        m_handler->setHomeUrl(url);
    }
    const QUrl target = ClientHandler::toPageUrl(url);
    // A local file the client shows itself is one of its own pages.
    m_handler->allowLocalPage(target);
    if (!m_view)
        return;
    m_handler->expectClientLoad();
    m_handler->load(target);
}

void ClientAppBrowser::ExecuteJavaScript(const QString& script)
{
    if (m_view)
        m_handler->runJavaScript(script);
}

void ClientAppBrowser::resize(const QRect& rect)
{
    if (!m_view || !m_view->parentWidget())
        return;
    Q_UNUSED(rect);
    // Qt places child widgets in device-independent pixels: the view takes
    // the whole frame.
    m_view->setGeometry(m_view->parentWidget()->rect());
}
