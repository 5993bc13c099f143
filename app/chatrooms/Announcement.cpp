#include "Announcement.h"

#include "AnnouncementBody.h"
#include "AnnouncementDetail.h"
#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "EventMessageReceiver.h"
#include "GrpAdBody.h"
#include "GrpAdDetail.h"
#include "HVConfiger.h"
#include "HVEventMessage.h"
#include "HVUiHelper.h"

#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextCodec>
#include <QTextStream>
#include <QVBoxLayout>

namespace {

constexpr int kRotationMs = 5000;
constexpr int kTitleWidth = 240;
constexpr uint kAppEventReportOperation = 1019;
constexpr uint kOperationAnnouncementClick = 3;
constexpr auto kPrefix = "公告：";

using JztList = ApiResponse<AnnouncementBody>;
using GrpList = ApiResponse<GrpAdBody>;
using JztDetail = ApiResponse<AnnouncementDetail>;
using GrpDetail = ApiResponse<GrpAdDetail>;

// Hands a reply to the bar, or deletes it when the bar is gone by then.
template <typename Reply> class Relay final : public QObject
{
public:
    Relay(Announcement* bar, void (Announcement::*slot)(void*))
        : m_bar(bar)
        , m_slot(slot)
    {
    }

    void deliver(void* data)
    {
        if (m_bar)
            (m_bar.data()->*m_slot)(data);
        else
            delete static_cast<Reply*>(data);
        deleteLater();
    }

private:
    QPointer<Announcement> m_bar;
    void (Announcement::*m_slot)(void*);
};

template <typename Reply>
void startRequest(Announcement* bar, void (Announcement::*slot)(void*), std::function<void(Reply*)> call)
{
    auto* reply = new Reply;
    auto* relay = new Relay<Reply>(bar, slot);
    BackgroundWorker::instance()->start(
        [reply, call]() -> void* {
            call(reply);
            return reply;
        },
        relay, &Relay<Reply>::deliver);
}

// Shows the page text without running or fetching anything: no scripts, no
// links followed, and no resource (image, style sheet) loaded from disk or
// the network.
class DetailBrowser final : public QTextBrowser
{
public:
    using QTextBrowser::QTextBrowser;

    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

} // namespace

Announcement::Announcement(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Announcement"));
    setWindowTitle(QStringLiteral("Announcement"));
    resize(250, 30);
    setMinimumHeight(30);
    setMaximumHeight(30);

    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 5, 0);

    labelTitle = new QLabel(this);
    labelTitle->setObjectName(QStringLiteral("labelTitle"));
    labelTitle->setFixedHeight(30);
    labelTitle->setTextFormat(Qt::PlainText);
    labelTitle->setStyleSheet(QStringLiteral("color: rgb(255, 97, 0);"));
    labelTitle->setText(QString::fromUtf8(kPrefix));
    labelTitle->setCursor(Qt::PointingHandCursor);
    gridLayout->addWidget(labelTitle, 0, 0);

    pushButtonClose = new QPushButton(this);
    pushButtonClose->setObjectName(QStringLiteral("pushButtonClose"));
    pushButtonClose->setFixedSize(12, 12);
    pushButtonClose->setStyleSheet(
        QStringLiteral(".QPushButton{background-color: transparent; border-image: url(:/Resources/关闭.png);}\n"));
    pushButtonClose->setToolTip(QStringLiteral("关闭公告"));
    gridLayout->addWidget(pushButtonClose, 0, 1);
    pushButtonClose->hide();
    connect(pushButtonClose, &QPushButton::clicked, this, &Announcement::OnClose);

    labelTitle->installEventFilter(this);

    m_timer.setInterval(kRotationMs);
    // One connection for the bar's life: each timeout is exactly one step.
    connect(&m_timer, &QTimer::timeout, this, &Announcement::UpdateNotice);
}

Announcement::~Announcement() = default;

bool Announcement::groupMode()
{
    return !HVConfiger::instance()->getSingleGroup().isEmpty();
}

void Announcement::UpdateAnnouncement()
{
    if (groupMode())
        UpdateGrpAnnouncement();
    else
        UpdateJztAnnouncement();
}

void Announcement::UpdateJztAnnouncement()
{
    startRequest<JztList>(this, &Announcement::on_apiGetJztAnnouncementList_finished,
        [](JztList* reply) { ApiService::instance()->getAnnouncements(reply); });
}

void Announcement::UpdateGrpAnnouncement()
{
    const int group = HVConfiger::instance()->getSingleGroup().toInt();
    startRequest<GrpList>(this, &Announcement::on_apiGetGrpAnnouncementList_finished,
        [group](GrpList* reply) { ApiService::instance()->getGroupAds(group, reply); });
}

void Announcement::on_apiGetJztAnnouncementList_finished(void* data)
{
    std::unique_ptr<JztList> reply(static_cast<JztList*>(data));
    if (!reply)
        return;
    const bool ok = reply->isSuccess();
    if (ok)
        m_announcements = reply->body.announcements;
    listArrived(ok && !m_announcements.isEmpty());
}

void Announcement::on_apiGetGrpAnnouncementList_finished(void* data)
{
    std::unique_ptr<GrpList> reply(static_cast<GrpList*>(data));
    if (!reply)
        return;
    const bool ok = reply->isSuccess();
    if (ok)
        m_grpAds = reply->body.grpAdList;
    listArrived(ok && !m_grpAds.isEmpty());
}

void Announcement::listArrived(bool ok)
{
    if (!ok) {
        hide();
        m_timer.stop();
        return;
    }
    delete m_animation;
    m_animation = new QPropertyAnimation(labelTitle, "pos", this);
    m_animation->setDuration(500);
    m_animation->setStartValue(QPoint(0, 30));
    m_animation->setEndValue(QPoint(0, 0));

    m_index = 0;
    UpdateNotice();
    m_timer.start();
    show();
}

void Announcement::UpdateNotice()
{
    if (groupMode())
        UpdateGrpNotice();
    else
        UpdateJztNotice();
}

void Announcement::UpdateJztNotice()
{
    if (m_animation) {
        m_animation->stop();
        m_animation->start();
    }
    if (m_announcements.isEmpty())
        return;
    if (m_index < 0 || m_index >= m_announcements.size())
        m_index = 0;
    m_current = m_announcements.at(m_index++);
    showTitle(m_current.title);
    if (m_index >= m_announcements.size())
        m_index = 0;
}

void Announcement::UpdateGrpNotice()
{
    if (m_animation) {
        m_animation->stop();
        m_animation->start();
    }
    if (m_grpAds.isEmpty())
        return;
    if (m_index < 0 || m_index >= m_grpAds.size())
        m_index = 0;
    m_currentGrpAd = m_grpAds.at(m_index++);
    showTitle(m_currentGrpAd.title);
    if (m_index >= m_grpAds.size())
        m_index = 0;
}

void Announcement::showTitle(const QString& title)
{
    const QFontMetrics metrics(labelTitle->font());
    const QString text = QString::fromUtf8(kPrefix) + title;
    labelTitle->setText(
        metrics.horizontalAdvance(text) >= kTitleWidth ? metrics.elidedText(text, Qt::ElideRight, kTitleWidth) : text);
}

void Announcement::OnClose()
{
    hide();
    m_timer.stop();
}

bool Announcement::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == labelTitle && event->type() == QEvent::MouseButtonRelease)
        clicked();
    return QWidget::eventFilter(watched, event);
}

void Announcement::clicked()
{
    const bool group = groupMode();
    const int id = group ? m_currentGrpAd.id : m_current.id;

    HVEventMessage message;
    message.setOptionEnum(kOperationAnnouncementClick);
    message.setInfoString(QString::number(id));
    EventMessageReceiver::instance()->sendEvent(kAppEventReportOperation, message);

    if (group) {
        const int groupId = HVConfiger::instance()->getSingleGroup().toInt();
        startRequest<GrpDetail>(this, &Announcement::on_apiGetGrpAnnouncementDetail_finished,
            [groupId, id](GrpDetail* reply) { ApiService::instance()->getGroupAdDetail(groupId, id, reply); });
    } else {
        startRequest<JztDetail>(this, &Announcement::on_apiGetJztAnnouncementDetail_finished,
            [id](JztDetail* reply) { ApiService::instance()->getAnnouncementDetail(id, reply); });
    }
}

void Announcement::on_apiGetJztAnnouncementDetail_finished(void* data)
{
    std::unique_ptr<JztDetail> reply(static_cast<JztDetail*>(data));
    if (reply)
        showDetail(reply->body.announcement.content);
}

void Announcement::on_apiGetGrpAnnouncementDetail_finished(void* data)
{
    std::unique_ptr<GrpDetail> reply(static_cast<GrpDetail*>(data));
    if (reply)
        showDetail(reply->body.grpAd.content);
}

QString Announcement::detailFilePath() const
{
    return m_detailDir.isValid() ? m_detailDir.filePath(QStringLiteral("AnnInfo.html")) : QString();
}

QString Announcement::detailPage(const QString& content)
{
    return QStringLiteral("<html xmlns=\"http://www.w3.org/TR/REC-html40\"><head>"
                          "<meta http-equiv=Content-Type content=\"text/html; charset=gb2312\"></head>"
                          "<body lang=ZH-CN style='tab-interval:21.0pt;text-justify-trim:punctuation'>"
                          "<div class=WordSection1 style='layout-grid:21.15pt'>")
        + content + QStringLiteral("</div></body></html>");
}

void Announcement::showDetail(const QString& content)
{
    // The page declares gb2312, so it is written in GBK whatever the locale,
    // in a private folder of this run rather than the program's folder.
    QTextCodec* gbk = QTextCodec::codecForName("GBK");
    QString page = detailPage(content);
    const QString path = detailFilePath();
    QFile file(path);
    if (!path.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QTextStream out(&file);
        out.setCodec(gbk);
        out << page;
        out.flush();
        file.close();
        if (file.open(QIODevice::ReadOnly)) {
            page = gbk->toUnicode(file.readAll());
            file.close();
        }
    }

    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::NonModal);
    dialog->setWindowTitle(QStringLiteral("公告"));
    dialog->setMinimumSize(480, 320);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* browser = new DetailBrowser(dialog);
    browser->setObjectName(QStringLiteral("detailBrowser"));
    browser->setOpenLinks(false);
    browser->setOpenExternalLinks(false);
    browser->setHtml(page);
    layout->addWidget(browser);
    dialog->show();
    emit detailShown(dialog);
}
