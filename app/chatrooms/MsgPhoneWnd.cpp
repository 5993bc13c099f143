#include "MsgPhoneWnd.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"

#include <QEvent>
#include <QGridLayout>
#include <QLabel>

namespace {

struct PhoneLookup
{
    int lookup = 0;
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
    query(false, userId);
}

void MsgPhoneWnd::queryGroupPhone(int groupId)
{
    query(true, groupId);
}

void MsgPhoneWnd::query(bool group, int id)
{
    auto* lookup = new PhoneLookup;
    lookup->lookup = ++m_lookup;
    const QString text = QString::number(id);
    BackgroundWorker::instance()->start(
        [lookup, group, text]() -> void* {
            if (group)
                ApiService::instance()->getGroupUserTelephone(text, &lookup->reply);
            else
                ApiService::instance()->getUserTelephone(text, &lookup->reply);
            return lookup;
        },
        this, &MsgPhoneWnd::on_apiGetUserTelephone_finished);
}

void MsgPhoneWnd::on_apiGetUserTelephone_finished(void* reply)
{
    std::unique_ptr<PhoneLookup> lookup(static_cast<PhoneLookup*>(reply));
    // An older press's reply must not replace the number of a newer one.
    if (lookup->lookup != m_lookup)
        return;
    m_label->setText(lookup->reply.isSuccess() ? lookup->reply.body : QString());
    emit sgPhoneLoaded(m_label->text());
}

bool MsgPhoneWnd::event(QEvent* event)
{
    if (event->type() == QEvent::WinIdChange && !m_shadow.GetHWND()) {
        m_shadow.Create(this);
        m_shadow.SetDarkness(50);
        m_shadow.SetSharpness(20);
        m_shadow.SetSize(11);
        m_shadow.SetPosition(0, 2);
    }
    return QFrame::event(event);
}
