#include "AnnouncementInfoDlg.h"

#include "AnnouncementDetail.h"
#include "ApiService.h"
#include "BackgroundWorker.h"

#include <QGridLayout>
#include <QPointer>
#include <QTextEdit>

#include <memory>

namespace {

// The server's HTML is shown as it is written: nothing it names (images,
// style sheets, local files) is loaded.
class AnnouncementTextEdit final : public QTextEdit
{
public:
    using QTextEdit::QTextEdit;

    QVariant loadResource(int, const QUrl&) override { return QVariant(); }
};

// Carries a detail reply back to the dialog on the GUI thread, if it is
// still open.
class DetailRelay final : public QObject
{
public:
    explicit DetailRelay(AnnouncementInfoDlg* dialog)
        : m_dialog(dialog)
    {
    }

    void deliver(void* data)
    {
        std::unique_ptr<ApiResponse<AnnouncementDetail>> reply(static_cast<ApiResponse<AnnouncementDetail>*>(data));
        if (m_dialog && reply)
            m_dialog->textEdit()->setHtml(reply->body.announcement.content);
        deleteLater();
    }

private:
    QPointer<AnnouncementInfoDlg> m_dialog;
};

} // namespace

AnnouncementInfoDlg::AnnouncementInfoDlg(QWidget* parent)
    : CTKSDialogTemplate(parent)
{
    QWidget* content = getParent();
    content->setObjectName(QStringLiteral("AnnouncementInfoDlg"));
    content->resize(480, 320);
    content->setStyleSheet(QStringLiteral("background-color: rgb(255, 255, 255);"));
    content->setWindowTitle(QStringLiteral("AnnouncementInfoDlg"));
    auto* gridLayout = new QGridLayout(content);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);

    m_textEdit = new AnnouncementTextEdit(content);
    m_textEdit->setObjectName(QStringLiteral("textEdit"));
    m_textEdit->setSizeIncrement(200, 200);
    m_textEdit->setStyleSheet(QStringLiteral("padding:15"));
    m_textEdit->setFrameShape(QFrame::NoFrame);
    m_textEdit->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_textEdit->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_textEdit->setReadOnly(true);
    gridLayout->addWidget(m_textEdit, 0, 0);

    setTitle(QStringLiteral("公告"));
    setMinimumSize(480, 320);
}

void AnnouncementInfoDlg::setAnnouncement(const AnnouncementInfo& info)
{
    m_info = info;
    const int id = info.id;
    auto* reply = new ApiResponse<AnnouncementDetail>;
    auto* relay = new DetailRelay(this);
    BackgroundWorker::instance()->start(
        [reply, id]() -> void* {
            ApiService::instance()->getAnnouncementDetail(id, reply);
            return reply;
        },
        relay, &DetailRelay::deliver);
}
