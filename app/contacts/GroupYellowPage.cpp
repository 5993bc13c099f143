/*
 * Lays out a business group's details in a grid and fills them from one server request.
 * requestGroupDetail starts the request and on_getgroupyellowpage takes the reply. On success it
 * stores the group, displays it and then emits sgInitFinish, in that order, so that a receiver can
 * read getGroupInfo() at once. On failure a message box appears and the signal is not sent. Until
 * a reply arrives the value labels are empty.
 */
#include "GroupYellowPage.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "BusinessGroupDetailBody.h"
#include "CHVMessageBox.h"
#include "ContactTask.h"
#include "HVAvatar.h"
#include "QIconPushButton.h"
#include "SafeHtmlView.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpacerItem>

#include <memory>

namespace {

using DetailReply = ApiResponse<BusinessGroupDetailBody>;

constexpr auto kLabelStyle = ".QLabel{border:0px;background:transparent;color:#999999;font:14px}";
// Bare declarations without a selector: they are handed to the details view along with the text,
// not set as a widget style sheet.
constexpr auto kDetailsStyle = "font-size:14px;color:#999999;margin-bottom:2px; margin-top:2px;";
constexpr auto kScrollBarStyle = "\t\tQScrollBar:vertical{max-width:3px;border:0px;background-color:transparent;}"
                                 "\t\tQScrollBar::handle:vertical{background-color:#dddddd;border-radius:3px;}"
                                 "\t\tQScrollBar::add-line:vertical {border:0px;height:0px;}"
                                 "\t\tQScrollBar::sub-line:vertical {border:0px;height:0px;}";

// Makes the two sorts of label in the grid. Captions are right-aligned at a fixed height of 30, so
// they sit against the values beside them. Values are forced to plain text because a QLabel left
// to its default guesses the format and would render a name such as <b>x</b> as markup.
QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, bool caption)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setStyleSheet(QString::fromLatin1(kLabelStyle));
    if (caption) {
        label->setFixedHeight(30);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    } else {
        // Group texts come from the server: shown as they stand.
        label->setTextFormat(Qt::PlainText);
        label->setMaximumHeight(30);
    }
    return label;
}

} // namespace

// Builds the widgets without any group data. Columns 0 to 4 hold captions and values, column 5
// stretches, and column 6 holds the logo; the details take the rows below.
GroupYellowPage::GroupYellowPage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GroupYellowPage"));
    resize(503, 366);
    gridLayout = new QGridLayout(this);
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    frameyellowpage = new QFrame(this);
    frameyellowpage->setObjectName(QStringLiteral("frameyellowpage"));
    frameyellowpage->setFrameShape(QFrame::StyledPanel);
    frameyellowpage->setFrameShadow(QFrame::Raised);
    frameyellowpage->setStyleSheet(QStringLiteral(".QFrame{border:0px solid #d3dce6;background-color:#ffffff;}"));
    gridLayout->addWidget(frameyellowpage);

    auto* grid = new QGridLayout(frameyellowpage);
    grid->setObjectName(QStringLiteral("gridLayout_2"));
    grid->setSpacing(10);
    int left = 0, top = 0, right = 0, bottom = 0;
    // The current margins are read first so that only the left one changes, to 35; the other three
    // keep the values the style gives them.
    grid->getContentsMargins(&left, &top, &right, &bottom);
    grid->setContentsMargins(35, top, right, bottom);

    grid->addWidget(makeLabel(frameyellowpage, "label", QStringLiteral("群名称:"), true), 0, 0);
    labelgroupname = makeLabel(frameyellowpage, "labelgroupname", QString(), false);
    // One row high and four columns wide, up to column 4. The stock-transfer value in row 2 takes
    // a single column instead, as the question button shares its row.
    grid->addWidget(labelgroupname, 0, 1, 1, 4);
    grid->addWidget(makeLabel(frameyellowpage, "label_2", QStringLiteral("服务电话:"), true), 1, 0);
    labeltelnum = makeLabel(frameyellowpage, "labeltelnum", QString(), false);
    grid->addWidget(labeltelnum, 1, 1, 1, 4);
    grid->addWidget(makeLabel(frameyellowpage, "label_3", QStringLiteral("是否以调货为主:"), true), 2, 0);
    labelsaltproducts = makeLabel(frameyellowpage, "labelsaltproducts", QString(), false);
    grid->addWidget(labelsaltproducts, 2, 1);
    pushButtonquestion = new QIconPushButton(frameyellowpage);
    pushButtonquestion->setObjectName(QStringLiteral("pushButtonquestion"));
    pushButtonquestion->setFixedSize(18, 18);
    pushButtonquestion->setStyleSheet(QStringLiteral("border:none;"));
    grid->addWidget(pushButtonquestion, 2, 4);
    // Takes up the spare width in column 5, which keeps the logo at the right edge when the page
    // widens.
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 2, 5);
    grid->addWidget(makeLabel(frameyellowpage, "label_4", QStringLiteral("秘书长单位:"), true), 3, 0);
    labelunit = makeLabel(frameyellowpage, "labelunit", QString(), false);
    grid->addWidget(labelunit, 3, 1, 1, 4);
    labelgrouplogo = new HVAvatar(frameyellowpage);
    labelgrouplogo->setObjectName(QStringLiteral("labelgrouplogo"));
    labelgrouplogo->setMinimumSize(100, 120);
    // Spans rows 0 to 3, beside the four caption rows, and is held to the top when those are
    // taller than the picture.
    grid->addWidget(labelgrouplogo, 0, 6, 4, 1, Qt::AlignTop | Qt::AlignHCenter);
    grid->addWidget(makeLabel(frameyellowpage, "label_5", QStringLiteral("群详情:"), true), 5, 0);

    scrollArea = new QScrollArea(frameyellowpage);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setStyleSheet(QStringLiteral("QScrollArea{background-color:#ffffff;border:0px solid #d3dce6;;}"));
    scrollArea->setMouseTracking(true);
    scrollArea->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    // Lets the contents widget grow with the area; otherwise it would stay at its own size hint.
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* contents = new QWidget(scrollArea);
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    contents->setStyleSheet(QStringLiteral("QWidget{background-color:#ffffff;border:0px solid #d3dce6;;}"));
    contents->setMouseTracking(true);
    auto* contentsLayout = new QGridLayout(contents);
    contentsLayout->setSpacing(6);
    contentsLayout->setContentsMargins(0, 8, 0, 0);
    frameDetails = new SafeHtmlView(contents);
    frameDetails->setObjectName(QStringLiteral("frameDetails"));
    frameDetails->setStyleSheet(QStringLiteral("QTextBrowser{background:#ffffff;border:0px}"));
    contentsLayout->addWidget(frameDetails);
    // Comes after the layout is filled, since QScrollArea expects the widget's layout to be in
    // place when it is set. The area then owns the widget.
    scrollArea->setWidget(contents);
    // Covers rows 4 to 6 and columns 1 to 6, so the details run on under the logo. Their caption
    // sits in row 5.
    grid->addWidget(scrollArea, 4, 1, 3, 6);
    // Absorbs the spare height in row 6, below the caption.
    grid->addItem(new QSpacerItem(20, 77, QSizePolicy::Minimum, QSizePolicy::Expanding), 6, 0);
}

// The group id is captured by value and the result comes back later through the slot. The slot
// takes ownership of the reply.
void GroupYellowPage::requestGroupDetail(int grpId)
{
    startContactTask<DetailReply>(
        this,
        [grpId](DetailReply* reply) { ApiService::instance()->getBusinessGroupDetail(grpId, 1, 1, 1, reply); },
        &GroupYellowPage::on_getgroupyellowpage);
}

// The unique_ptr frees the reply on every path, including the failure one. A failed request leaves
// the stored group and the labels as they were, so a caller waiting for sgInitFinish() gets no
// word from it.
void GroupYellowPage::on_getgroupyellowpage(void* response)
{
    std::unique_ptr<DetailReply> reply(static_cast<DetailReply*>(response));
    if (!reply || !reply->isSuccess()) {
        CHVMessageBox::information(this, QStringLiteral("提示"), QStringLiteral("未找到生意群黄页"), CHVMessageBox::Ok);
        return;
    }
    // Copied out because the reply dies with this call, and done first because showGroupInfo()
    // reads the member, not the reply.
    groupInfo = reply->body.grpInfo;
    // Details that cannot be written leave their frame empty: the group is
    // offered all the same.
    showGroupInfo();
    // Sent last: whoever receives it finds both the stored group and the labels up to date.
    emit sgInitFinish();
}

// Writes the stored group into the widgets. It can run again for another group, since each value
// is replaced and not appended.
void GroupYellowPage::showGroupInfo()
{
    // Any type other than 0 counts as stock transfer: 0 shows 否, while 1 or 2 shows 是. The same
    // flag picks the tooltip, so label and explanation agree.
    const bool stockTransfer = groupInfo.type != 0;
    labelsaltproducts->setText(stockTransfer ? QStringLiteral("是") : QStringLiteral("否"));
    labeltelnum->setText(groupInfo.telephone);
    labelunit->setText(groupInfo.organName);
    labelgroupname->setText(groupInfo.grpName);
    // The avatar gets only the kind and the id as text; it looks up the logo file itself when it
    // paints.
    labelgrouplogo->setAvatar(HVAvatar::Alliance, { QString::number(groupInfo.id) });
    // Matches the widget's minimum width of 100 set in the constructor.
    labelgrouplogo->setImageSize(100, 3);
    frameDetails->showFragment(QString::fromLatin1(kDetailsStyle), groupInfo.introduction);
    scrollArea->verticalScrollBar()->setStyleSheet(QString::fromLatin1(kScrollBarStyle));
    const QString icon = QStringLiteral(":/Resources/mine/vipexplain.png");
    pushButtonquestion->SetIcon(icon, icon, icon, 18);
    pushButtonquestion->SetToolTip(0,
        stockTransfer ? QStringLiteral("以调货为主，入群的成员不区分买家和卖家，每个企业都可以发布自己的商品,"
                                       "每个企业也都可以从其他企业采购商品。")
                      : QStringLiteral("不以调货为主，入群的成员有明确的角色：买家或者卖家。卖家可以发布商品，"
                                       "买家可以找卖家询价并采购卖家的商品。"),
        195);
}
