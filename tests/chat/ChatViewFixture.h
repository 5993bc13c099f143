/*
 * Builds chat messages and sessions in the platform's shared context store and opens chat views
 * that read them. A test adds the session, then its messages, then opens or configures a view for
 * the same session id. The store belongs to the HVPlatform singleton, so what one test adds is
 * still there for the next unless it is removed.
 */
#pragma once

#include <QString>
#include <QStringList>
#include <QTest>

#include <memory>

#include "CHVChatViewConfiguration.h"
#include "CHVChatViewItem.h"
#include "CMsgChatView.h"
#include "CTKSGraphicsView.h"
#include "ChatMessage.h"
#include "HVMessage.h"
#include "HVPlatform.h"
#include "HVSession.h"
#include "IContextService.h"
#include "MyChatViewModelAccess.h"

// Messages of one session in the context store, and the chat views over it.
namespace chatfixture {

inline IContextService* ctx()
{
    return HVPlatform::instance()->getContextService();
}

// 2025-12-12 00:00:00 UTC+8.
constexpr qint64 kDay = 1765468800;

// Takes seconds and stores milliseconds: kDay becomes 1765468800000. Types 5, 6 and 7 also get a
// file name and an extension, type 12 a business type.
inline HVMessage makeMessage(
    const QString& sessionId, const QString& id, int type, qint64 secs, const QString& sender = QStringLiteral("2002"))
{
    ChatMessage m;
    m.setID(id);
    m.setSessionId(sessionId);
    m.setType(uint(type));
    m.setSenderId(sender);
    m.setTime(quint64(secs) * 1000);
    m.setIsShow(true);
    m.setSendStatus(HVMessage::Sent);
    m.setText(QStringLiteral("text of ") + id);
    if (type == 6 || type == 5 || type == 7) {
        m.setName(id + QStringLiteral(".pdf"));
        m.setExt(type == 5 ? QStringLiteral("png") : type == 7 ? QStringLiteral("mp3") : QStringLiteral("pdf"));
    }
    if (type == 12)
        m.setBusinessType(QStringLiteral("noticeText"));
    return m;
}

// Can be called again with the same id: the session already stored is returned and nothing is
// added.
inline HVSession* addSession(const QString& id)
{
    if (HVSession* s = ctx()->GetSession(id))
        return s;
    HVSession session;
    session.setID(id);
    return ctx()->OnAddSession(session);
}

// Returns the store's own entry, looked up by session and message id, so later changes must go
// through this pointer and not through the argument.
inline HVMessage* addMessage(const HVMessage& message)
{
    ctx()->OnAddMessage(message, false);
    return ctx()->GetHVMessage(message.getSessionId(), message.getID());
}

// Message ids of the view's items, in display order.
inline QStringList shownIds(const CHVChatView& view)
{
    QStringList ids;
    for (int i = 0; i < view.getCount(); ++i)
        ids << view.getItem(i)->getMsgID();
    return ids;
}

// A session's chat view at the tests' size; with shown, shown and exposed
// (null when it was not).
inline std::unique_ptr<CMsgChatView> openChatView(const QString& id, bool shown = false)
{
    auto view = std::make_unique<CMsgChatView>(nullptr, id);
    view->resize(800, 600);
    if (shown) {
        view->show();
        if (!QTest::qWaitForWindowExposed(view.get()))
            return nullptr;
    }
    return view;
}

inline void configure(CTKSGraphicsView& view, const QString& sessionId)
{
    // Each call makes a new configuration, with an access object bound to this session id.
    view.configure(new CHVChatViewConfiguration(CHVChatViewMode_Normal, 0, new MyChatViewModelAccess(sessionId), 1));
}

} // namespace chatfixture
