/*
 * Shows a phone number in a small popup, either handed over directly or looked up on a background
 * worker. The query methods all lead to query(), whose result returns to
 * on_apiGetUserTelephone_finished. Each lookup carries a number taken from m_lookup, and a result
 * is applied only while that number is still the latest.
 */
#include "MsgPhoneWnd.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "HVUser.h"
#include "RosterProvider.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>

namespace {

struct PhoneLookup
{
    int lookup = 0;
    // Only a Peer lookup can clear this; the other sources leave it true.
    bool userFound = true;
    ApiResponse<QString> reply;
};

} // namespace

MsgPhoneWnd::MsgPhoneWnd(QWidget* parent)
    : QFrame(parent)
{
    setFixedSize(120, 40);
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
    setStyleSheet(QStringLiteral("MsgPhoneWnd{background-color:#ffffff;border:1px solid #d3dce6;}QLabel{font:15px;}"));
    m_label = new QLabel(this);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setAlignment(Qt::AlignCenter);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->addWidget(m_label, 0, 0, Qt::AlignCenter);
}

void MsgPhoneWnd::setPhone(QString text)
{
    ++m_lookup; // a given number outranks any lookup still running
    m_label->setText(text);
}

QString MsgPhoneWnd::phone() const
{
    return m_label->text();
}

void MsgPhoneWnd::queryUserPhone(int userId)
{
    query(Source::User, userId);
}

void MsgPhoneWnd::queryGroupPhone(int groupId)
{
    query(Source::Group, groupId);
}

void MsgPhoneWnd::queryPeerPhone(int userId, const QString& sessionId)
{
    query(Source::Peer, userId, sessionId);
}

void MsgPhoneWnd::query(Source source, int id, const QString& sessionId)
{
    auto* lookup = new PhoneLookup;
    // If lookups 1 and 2 are started and reply 1 comes in last, 1 no longer equals m_lookup and
    // the reply is dropped.
    lookup->lookup = ++m_lookup;
    BackgroundWorker::instance()->start(
        [lookup, source, id, sessionId]() -> void* {
            int uid = id;
            if (source == Source::Peer) {
                // Fetching an unknown user is a REST call: off the GUI thread.
                HVUser* user = RosterProvider::instance()->getUserById(id, sessionId, false);
                lookup->userFound = user != nullptr;
                if (!user)
                    return lookup;
                // For a Peer the telephone request needs the user's external id, whereas the other
                // sources pass their id on unchanged.
                uid = user->getExtID();
            }
            if (source == Source::Group)
                ApiService::instance()->getGroupUserTelephone(QString::number(uid), &lookup->reply);
            else
                ApiService::instance()->getUserTelephone(QString::number(uid), &lookup->reply);
            return lookup;
        },
        this, &MsgPhoneWnd::on_apiGetUserTelephone_finished);
}

void MsgPhoneWnd::on_apiGetUserTelephone_finished(void* reply)
{
    // Takes ownership, so an ignored reply is freed as well.
    std::unique_ptr<PhoneLookup> lookup(static_cast<PhoneLookup*>(reply));
    // An older press's reply must not replace the number of a newer one.
    if (lookup->lookup != m_lookup || !lookup->userFound)
        return;
    // A failed request empties the label and still emits the signal, while an unknown user leaves
    // the text alone and emits nothing.
    m_label->setText(lookup->reply.isSuccess() ? lookup->reply.body : QString());
    emit sgPhoneLoaded(m_label->text());
}

bool MsgPhoneWnd::event(QEvent* event)
{
    // The shadow attaches to a native window, so it waits until this widget has received its
    // window id. The handle check prevents a second creation if the id changes again.
    if (event->type() == QEvent::WinIdChange && !m_shadow.GetHWND()) {
        m_shadow.Create(this);
        m_shadow.SetDarkness(50);
        m_shadow.SetSharpness(20);
        m_shadow.SetSize(11);
        m_shadow.SetPosition(0, 2);
    }
    return QFrame::event(event);
}
