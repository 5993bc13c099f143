/*
 * Fetches an organisation's details in the background and shows them in a small frameless window.
 * setOrganId starts a request under a new sequence number; BackgroundWorker runs it and hands the
 * reply to a StrictReplyRelay, which passes it on if the window still exists.
 * on_apiStrictSelectionInfo_finished fills the labels only for the newest request, so replies may
 * arrive in any order. Whoever receives the reply last deletes it.
 */
#include "StrictSelectInfoWnd.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "StrictSelectionInfo.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace {

using StrictReply = ApiResponse<StrictSelectionInfo>;

// Written into the reply's context by setOrganId and read back when the reply arrives; both sides
// must use the same key.
constexpr auto kSeqKey = "seq";

// Carries a reply to the window, or deletes it when the window is gone by the
// time the reply arrives. Lives on the GUI thread, without a parent, so that
// it outlives the window.
class StrictReplyRelay final : public QObject
{
public:
    explicit StrictReplyRelay(StrictSelectInfoWnd* window)
        : m_window(window)
    {
    }

    void deliver(void* data)
    {
        // The QPointer becomes null when the window is destroyed. Window and relay live on the
        // same thread, so the window cannot vanish between this test and the call.
        if (m_window)
            m_window->on_apiStrictSelectionInfo_finished(data);
        else
            delete static_cast<StrictReply*>(data);
        // One relay serves one reply. Deletion is deferred because the relay is still running its
        // own method.
        deleteLater();
    }

private:
    QPointer<StrictSelectInfoWnd> m_window;
};

} // namespace

// Creates the labels that a reply later fills, so it must run before the first request can be
// answered.
void Ui::StrictSelectInfoWnd::setupUi(QWidget* window)
{
    window->setObjectName(QStringLiteral("StrictSelectInfoWnd"));
    window->setWindowTitle(QStringLiteral("StrictSelectInfoWnd"));
    window->resize(280, 150);

    verticalLayout = new QVBoxLayout(window);
    verticalLayout->setSpacing(6);
    verticalLayout->setContentsMargins(11, 11, 11, 11);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setSpacing(8);
    labelOrganName = new QLabel(window);
    labelOrganName->setObjectName(QStringLiteral("labelOrganName"));
    // The labels filled from the reply are plain text: markup in a received string shows as
    // characters.
    labelOrganName->setTextFormat(Qt::PlainText);
    labelOrganName->setText(QStringLiteral("机构名称"));
    labelOrganName->setMaximumHeight(30);
    QFont bold = labelOrganName->font();
    bold.setPointSize(11);
    bold.setBold(true);
    labelOrganName->setFont(bold);
    horizontalLayout->addWidget(labelOrganName);
    labelStrict = new QLabel(window);
    labelStrict->setObjectName(QStringLiteral("labelStrict"));
    labelStrict->setMinimumSize(40, 30);
    labelStrict->setMaximumSize(40, 30);
    labelStrict->setStyleSheet(QStringLiteral("QLabel{border-image:url(:/Resources/friendpage/selection_1.png)}"));
    horizontalLayout->addWidget(labelStrict);
    horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    verticalLayout->addLayout(horizontalLayout);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setSpacing(6);
    label = new QLabel(window);
    label->setObjectName(QStringLiteral("label"));
    label->setText(QStringLiteral("保证金基数："));
    label->setMinimumSize(0, 30);
    label->setMaximumSize(16777215, 30);
    horizontalLayout_2->addWidget(label);
    labelBaseDeposit = new QLabel(window);
    labelBaseDeposit->setObjectName(QStringLiteral("labelBaseDeposit"));
    labelBaseDeposit->setTextFormat(Qt::PlainText);
    horizontalLayout_2->addWidget(labelBaseDeposit);
    horizontalSpacer_2 = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer_2);
    verticalLayout->addLayout(horizontalLayout_2);

    horizontalLayout_3 = new QHBoxLayout();
    horizontalLayout_3->setSpacing(6);
    label2 = new QLabel(window);
    label2->setObjectName(QStringLiteral("label2"));
    label2->setText(QStringLiteral("严选范围："));
    label2->setMinimumSize(0, 30);
    label2->setMaximumSize(60, 30);
    horizontalLayout_3->addWidget(label2);
    labelScope = new QLabel(window);
    labelScope->setObjectName(QStringLiteral("labelScope"));
    labelScope->setTextFormat(Qt::PlainText);
    labelScope->setWordWrap(true);
    horizontalLayout_3->addWidget(labelScope);
    verticalLayout->addLayout(horizontalLayout_3);

    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout->addItem(verticalSpacer);
}

StrictSelectInfoWnd::StrictSelectInfoWnd(int organId, QWidget* parent)
    : StrictSelectInfoWnd(parent)
{
    // The delegated constructor has built the labels by now, so the reply has somewhere to go.
    setOrganId(organId);
}

StrictSelectInfoWnd::StrictSelectInfoWnd(QWidget* parent)
    : QWidget(parent)
{
    ui.setupUi(this);
    initUi();
}

void StrictSelectInfoWnd::initUi()
{
    // Overrides the 280 by 150 given in setupUi. StrictButton uses this height to place the
    // window.
    setFixedSize(260, 150);
    // Qt::Tool makes this a top-level window even when it has a parent.
    setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    // A plain QWidget subclass paints its style-sheet background and border only when asked to.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("StrictSelectInfoWnd{background-color:#ffffff;border:1px solid #d3dce6;}"));
}

void StrictSelectInfoWnd::setOrganId(int organId)
{
    m_organId = organId;
    // Raising the counter makes every earlier request stale. After calls for two organisations the
    // counter is 2, so a reply carrying 1 changes no label.
    const quint64 seq = ++m_requestSeq;
    // Owned by the request until delivery, then by the slot or, if the window is gone, by the
    // relay.
    auto* reply = new StrictReply;
    reply->context.insert(QString::fromLatin1(kSeqKey), seq);
    auto* relay = new StrictReplyRelay(this);
    // The request blocks for up to three attempts: never on the GUI thread.
    BackgroundWorker::instance()->start(
        [reply, organId]() -> void* {
            // The lambda captures only the reply and the id, not the window, which may be
            // destroyed while the request runs.
            ApiService::instance()->getStrictSelectionInfo(organId, reply);
            return reply;
        },
        relay, &StrictReplyRelay::deliver);
}

// Takes ownership of data, which must be a StrictReply passed as void*; the cast cannot check
// that. Null is ignored.
void StrictSelectInfoWnd::on_apiStrictSelectionInfo_finished(void* data)
{
    auto* reply = static_cast<StrictReply*>(data);
    if (!reply)
        return;
    const bool latest = reply->context.value(QString::fromLatin1(kSeqKey)).toULongLong() == m_requestSeq;
    const bool ok = reply->isSuccess();
    // On failure the labels keep their previous contents, and only the signal tells the outcome.
    if (latest && ok) {
        const StrictSelectionInfoExt& info = reply->body.strictSelectionInfoExt;
        ui.labelOrganName->setText(info.organName);
        ui.labelBaseDeposit->setText(info.baseDeposit);
        ui.labelScope->setText(info.scope);
    }
    // Deleted for stale and failed replies too; latest and ok were copied out beforehand, as they
    // are still needed below.
    delete reply;
    // A stale reply stays silent, so listeners hear only about the organisation asked for last.
    if (latest)
        emit sgDetailsLoaded(ok);
}

bool StrictSelectInfoWnd::event(QEvent* event)
{
    // WinIdChange arrives when the window gets its native handle and can come again if that handle
    // changes. The flag, set before Create, keeps the shadow from being made twice.
    if (event->type() == QEvent::WinIdChange && !m_shadowCreated) {
        m_shadowCreated = true;
        m_shadow.Create(this);
        m_shadow.SetDarkness(50);
        m_shadow.SetSharpness(20);
        m_shadow.SetSize(8);
        m_shadow.SetPosition(0, 2);
    }
    return QWidget::event(event);
}
