/*
 * Shows a small confirmation that spells out the menu path to the collected files and offers a
 * button that leads there. The constructor creates the text label and the view button without
 * wording; setProjectMode fills in both, so it has to run before the dialog is shown, whichever
 * mode applies. The mode it stores is read again when the view button is clicked, to choose the
 * tab named in the application event.
 */
#include "CollectSuccessDlg.h"

#include "EventMessageReceiver.h"
#include "HVEventMessage.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpacerItem>

namespace {

constexpr auto kBlueButtonStyle = ".QPushButton{font:14px;color:white;background:#29A1F7;border:0px;border-radius:2px;}\n"
                                  ".QPushButton:hover{background-color:#4ab0fb;}\n"
                                  ".QPushButton:pressed{background-color:#2087d3;}";
constexpr auto kViewButtonStyle
    = ".QPushButton{font:14px;color:white;background:#29A1F7;border:0px;border-radius:2px;padding:5px 10px 5px 10px;}\n"
      ".QPushButton:hover{background-color:#4ab0fb;}\n"
      ".QPushButton:pressed{background-color:#2087d3;}";

// Tabs of the document management page.
constexpr auto kTabProjects = "2";
constexpr auto kTabUngrouped = "3";

// Line breaking may split "->" after its hyphen, and a quoted name between
// any two of its characters: word joiners keep each arrow and each quoted
// name, quotes included, on one line. Quotes allow no break beside them, so
// the whole path would make one run wider than the box: a line may break
// after each arrow.
QString keptWhole(QString text)
{
    // The joiner forbids a break between hyphen and ">", and the zero width space after ">"
    // permits one there.
    text.replace(QStringLiteral("->"), QStringLiteral("-\u2060>\u200B"));
    QString out;
    bool quoted = false;
    for (const QChar c : qAsConst(text)) {
        // Every character after an opening quote gets a joiner in front of it, so “企业” becomes “,
        // joiner, 企, joiner, 业, joiner, ”. The opening quote itself gets none, which leaves the
        // break after the preceding arrow possible.
        if (c == QChar(0x201C))
            quoted = true;
        else if (quoted)
            out += QChar(0x2060);
        // Cleared only after the closing quote has received its joiner; the text that follows is
        // copied unchanged.
        if (c == QChar(0x201D))
            quoted = false;
        out += c;
    }
    return out;
}

} // namespace

CollectSuccessDlg::CollectSuccessDlg(QWidget* parent)
    : CTKSDialogTemplate(parent)
{
    // Has to come first: the connections below need the buttons it creates.
    setupUi();
    setTitle(QStringLiteral("收藏成功"));
    setFixedSize(320, 160);
    connect(pushButtonOk, &QPushButton::clicked, this, &CollectSuccessDlg::OnPushButtonOkClicked);
    connect(pushButtonView, &QPushButton::clicked, this, &CollectSuccessDlg::OnPushButtonViewClicked);
}

void CollectSuccessDlg::setupUi()
{
    auto* contentLayout = new QGridLayout(getParent());
    contentLayout->setContentsMargins(0, 0, 0, 0);
    m_form = new QWidget(getParent());
    m_form->setObjectName(QStringLiteral("CollectSuccessDlg"));
    m_form->resize(320, 160);
    contentLayout->addWidget(m_form);

    gridLayout = new QGridLayout(m_form);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(6);
    gridLayout->setContentsMargins(11, 11, 11, 11);
    // The expanding spacers in rows 0 and 2 share the spare height, so the text between them stays
    // centred however many lines it takes.
    gridLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 0, 0);

    labelText = new QLabel(m_form);
    labelText->setObjectName(QStringLiteral("labelText"));
    QFont font = labelText->font();
    font.setPointSize(11);
    labelText->setFont(font);
    // The break points prepared by keptWhole take effect only in a label that wraps.
    labelText->setWordWrap(true);
    gridLayout->addWidget(labelText, 1, 0);
    gridLayout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding), 2, 0);

    horizontalLayout = new QHBoxLayout;
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    pushButtonView = new QPushButton(m_form);
    pushButtonView->setObjectName(QStringLiteral("pushButtonView"));
    pushButtonView->setMinimumSize(80, 26);
    pushButtonView->setMaximumHeight(26);
    // The caption changes with the mode, so this button has a minimum width and side padding
    // instead of a fixed width.
    pushButtonView->setStyleSheet(QLatin1String(kViewButtonStyle));
    horizontalLayout->addWidget(pushButtonView);
    pushButtonOk = new QPushButton(QStringLiteral("确定"), m_form);
    pushButtonOk->setObjectName(QStringLiteral("pushButtonOk"));
    pushButtonOk->setMinimumSize(60, 26);
    pushButtonOk->setMaximumHeight(26);
    pushButtonOk->setStyleSheet(QLatin1String(kBlueButtonStyle));
    horizontalLayout->addWidget(pushButtonOk);
    gridLayout->addLayout(horizontalLayout, 3, 0);
}

void CollectSuccessDlg::setProjectMode(bool projectMode)
{
    m_projectMode = projectMode;
    if (projectMode) {
        labelText->setText(
            keptWhole(QStringLiteral("收藏至文件分组成功，请到“企业”->“文档管理”->“文件分组”中查看。")));
        pushButtonView->setText(QStringLiteral("查看文件分组"));
    } else {
        labelText->setText(
            keptWhole(QStringLiteral("收藏至未分组文件成功，请到“企业”->“文档管理”->“未分组文件”中查看。")));
        pushButtonView->setText(QStringLiteral("查看未分组文件"));
    }
}

void CollectSuccessDlg::OnPushButtonOkClicked()
{
    accept();
}

void CollectSuccessDlg::OnPushButtonViewClicked()
{
    // Closing hides the dialog but does not destroy it here, so m_projectMode can still be read
    // for the event below.
    accept();
    HVEventMessage message;
    message.setInfoString(QString::fromLatin1(m_projectMode ? kTabProjects : kTabUngrouped));
    EventMessageReceiver::instance()->sendEvent(kAppEventOpenWordManage, message);
}
