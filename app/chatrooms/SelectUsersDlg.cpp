/*
 * Wraps a selection page in a dialog and keeps what the user picked. Data goes in through
 * setSelectParams, which hands topic, type and group to the page. It comes back when the page
 * signals a result: the OK handler copies title, ids and targets out of the page, and the getters
 * serve these copies after the dialog was accepted.
 */
#include "SelectUsersDlg.h"

#include "CHVMessageBox.h"
#include "SelectUsersPage.h"
#include "UserSelectPage.h"

#include <QFrame>
#include <QGridLayout>

SelectUsersDlg::SelectUsersDlg(QWidget* parent)
    : SelectUsersDlg(nullptr, parent)
{
}

SelectUsersDlg::SelectUsersDlg(SelectUsersPage* page, QWidget* parent)
    : CTKSDialogTemplate(parent)
    , m_page(page)
{
    // The form has to exist first, because the default page is created inside frame and its widget
    // goes into gridLayout_2.
    setupUi();
    if (!m_page)
        m_page = new UserSelectPage(frame);
    // UserSelectPage is built without a QObject parent, so this call is what ties its lifetime to
    // the dialog.
    m_page->setParent(this);
    QWidget* pageWidget = m_page->widget();
    pageWidget->setObjectName(QStringLiteral("frameSelUsers"));
    gridLayout_2->addWidget(pageWidget, 0, 0);

    setTitle(QStringLiteral("选择聊天成员"));
    setFixedSize(800, 550);

    connect(m_page, &SelectUsersPage::resultReady, this, &SelectUsersDlg::on_pushButtonOk_clicked);
    // Closing the page without a result is a cancel, never an empty pick.
    connect(m_page, &SelectUsersPage::closeRequested, this, &SelectUsersDlg::reject);
}

SelectUsersDlg::~SelectUsersDlg() = default;

void SelectUsersDlg::setupUi()
{
    auto* contentLayout = new QGridLayout(getParent());
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_form = new QWidget(getParent());
    m_form->setObjectName(QStringLiteral("SelectUsersDlg"));
    m_form->resize(682, 498);
    contentLayout->addWidget(m_form);

    gridLayout = new QGridLayout(m_form);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    frame = new QFrame(m_form);
    frame->setObjectName(QStringLiteral("frame"));
    gridLayout->addWidget(frame, 0, 0);
    gridLayout_2 = new QGridLayout(frame);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSpacing(6);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
}

void SelectUsersDlg::setSelectParams(int type, int groupId, const QString& topic)
{
    // Once a topic was asked for it stays required.
    if (!topic.isEmpty())
        m_topicRequired = true;
    m_page->loadSelectPage(topic, type, groupId);
}

void SelectUsersDlg::on_pushButtonOk_clicked()
{
    // The title is trimmed before the check, so a topic of blanks counts as empty. A refusal
    // leaves the dialog open with the ids and targets of the page not yet copied.
    m_topic = m_page->selectedTitle().trimmed();
    if (m_topicRequired && m_topic.isEmpty()) {
        CHVMessageBox::information(
            this, QStringLiteral("提示"), QStringLiteral("聊天主题不能空！"), CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
        return;
    }
    m_selectedIds = m_page->selectedUserIds();
    m_selectedUsers = m_page->selectedTargets();
    accept();
}

void SelectUsersDlg::on_pushButtonCancel_clicked()
{
    close();
}
