/*
 * Shows one organisation in a dialog of caption and value rows, trade tables and photos. The
 * constructor builds the widgets, some of which are found again later by object name. setOrganId
 * stores the id and starts a background request; the reply comes back through ReplyRelay to
 * on_apiGetOrganInfo_finished, which copies it into organInfo, fills the rows and starts the photo
 * downloads. A finished download that belongs to the page refreshes the shop photos from local
 * files. organId and organInfo are shared by these steps and must be set before anything is shown.
 */
#include "CDetailsPage.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "CFriendsImpl.h"
#include "HVAvatar.h"
#include "HVConfiger.h"
#include "DesktopTools.h"
#include "HVOssInterface.h"
#include "HVUiHelper.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QHeaderView>
#include <QPointer>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

using OrganReply = ApiResponse<OrganFullInfoBody>;

// The leading dot limits the rule to QLabel itself, so subclasses such as QIconLabel don't match
// it.
constexpr auto kCaptionStyle = ".QLabel{border:0px;background:transparent;color:#999999;font:14px}";
constexpr auto kValueStyle = ".QLabel{border:0px;background:transparent;color:#222222;font:14px}";

// Hands the reply to the page, or deletes it when the page was closed first.
class ReplyRelay final : public QObject
{
public:
    // The page is not made the QObject parent, because the relay has to outlive a closed page to
    // free the reply.
    explicit ReplyRelay(CDetailsPage* page)
        : m_page(page)
    {
    }

    void deliver(void* data)
    {
        if (m_page)
            m_page->on_apiGetOrganInfo_finished(data);
        else
            delete static_cast<OrganReply*>(data);
        // A relay serves one reply and then removes itself, so it must be created with new and not
        // used again.
        deleteLater();
    }

private:
    // QPointer turns null when the page is destroyed, which is how deliver() can tell that nobody
    // is left to take the reply.
    QPointer<CDetailsPage> m_page;
};

// Builds a grid of two rows and three columns: captions in row 0, figures in row 1, which stays
// empty until fillTradeRow runs.
QTableWidget* makeTradeTable(QWidget* parent, const QString& name)
{
    auto* table = new QTableWidget(2, 3, parent);
    table->setObjectName(name);
    table->setMaximumHeight(70);
    table->setFocusPolicy(Qt::NoFocus);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);
    table->horizontalHeader()->setVisible(false);
    table->verticalHeader()->setVisible(false);
    table->horizontalHeader()->setDefaultSectionSize(120);
    const QStringList captions { QStringLiteral("成交额（元）"), QStringLiteral("成交率"), QStringLiteral("纠纷率") };
    table->setHorizontalHeaderLabels(captions);
    for (int column = 0; column < 3; ++column) {
        auto* item = new QTableWidgetItem(captions.at(column));
        item->setTextAlignment(Qt::AlignCenter);
        // The horizontal header is hidden, so the captions are shown as ordinary items in the
        // first row.
        table->setItem(0, column, item);
    }
    table->setStyleSheet(QStringLiteral(
        "QTableWidget{color:black;gridline-color:#D4DCE6;background:transparent;selection-color:black;"
        "selection-background-color:#E7F1FC;border:0px;}"
        "QHeaderView::section{color:black;font:bold 14px;background:transparent;}"
        "QScrollBar:vertical{max-width:7px;}"
        "QScrollBar::handle:vertical{background:#dddddd;border-radius:3px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"));
    // A disabled table takes no clicks or selection; it only displays.
    table->setEnabled(false);
    return table;
}

// Can run again for a new reply: setItem takes ownership of the new item and deletes the one it
// replaces. The rates are already percentages, so 98.5 is shown as "98.5%" without scaling.
void fillTradeRow(QTableWidget* table, double amount, double dealRate, double disputeRate)
{
    const QStringList texts { QString::number(amount, 'g', 6),
        QStringLiteral("%1%").arg(QString::number(dealRate, 'g', 6)),
        QStringLiteral("%1%").arg(QString::number(disputeRate, 'g', 6)) };
    for (int column = 0; column < 3; ++column) {
        auto* item = new QTableWidgetItem(texts.at(column));
        item->setTextAlignment(Qt::AlignCenter);
        table->setItem(1, column, item);
    }
}

} // namespace

QIconLabel::QIconLabel(QWidget* parent)
    : QLabel(parent)
{
}

// Any mouse button counts, on press and not on release. The signal carries the url that loadPhoto
// stored, which is the local path of the picture shown.
void QIconLabel::mousePressEvent(QMouseEvent*)
{
    emit clicked(url);
}

// Builds the whole page before any data exists. The order matters: addRow needs m_rows with its
// layout, and the visibility loop near the end needs the named trade widgets.
CDetailsPage::CDetailsPage(QWidget* parent)
    : CTKSDialogTemplate<qss_dialog_orgdetail, 0, 0>(parent)
{
    QWidget* content = getParent();
    content->resize(550, 621);
    auto* grid = new QGridLayout(content);
    grid->setSpacing(0);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* frameMain = new QFrame(content);
    frameMain->setObjectName(QStringLiteral("frameMain"));
    frameMain->setStyleSheet(QStringLiteral(".QFrame{border:0px solid #d3dce6;background-color:#f0f0f0;}"));
    grid->addWidget(frameMain);
    auto* mainLayout = new QVBoxLayout(frameMain);
    mainLayout->setSpacing(0);
    mainLayout->setContentsMargins(0, 0, 0, 0);

    auto* frameNick = new QFrame(frameMain);
    frameNick->setObjectName(QStringLiteral("frameNick"));
    frameNick->setFixedHeight(84);
    frameNick->setStyleSheet(QStringLiteral(".QFrame{background-color:#dce3ea;border:0px;}"));
    mainLayout->addWidget(frameNick);
    auto* nickFrame = new QFrame(frameNick);
    nickFrame->setGeometry(25, 5, 360, 30);
    auto* nickLayout = new QHBoxLayout(nickFrame);
    nickLayout->setSpacing(6);
    nickLayout->setContentsMargins(0, 0, 0, 0);
    labelNick = new QLabel(QStringLiteral("机构名称"), nickFrame);
    labelNick->setObjectName(QStringLiteral("labelNick"));
    labelNick->setTextFormat(Qt::PlainText);
    labelNick->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labelNick->setStyleSheet(
        QStringLiteral("QLabel{border:0px;color:#222222;font:bold 20px;background:transparent;}"));
    auto* badge = new QLabel(QStringLiteral("实名认证"), nickFrame);
    badge->setObjectName(QStringLiteral("labelIdentification"));
    badge->setFixedSize(70, 25);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(QStringLiteral(".QLabel{border:1px solid #2087d3;border-radius:2px;"
                                        "background-color:#ffffff;color:#2087d3;font:14px;}"));
    nickLayout->addWidget(labelNick);
    nickLayout->addWidget(badge);
    nickLayout->addStretch();

    auto* scrollArea = new QScrollArea(frameMain);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    // The content widget follows the size of the scroll area, so the stretch added after the last
    // row can take up spare height and keep the rows at the top.
    scrollArea->setWidgetResizable(true);
    scrollArea->setStyleSheet(QStringLiteral("QScrollArea{border:0px;background:transparent;}"));
    mainLayout->addWidget(scrollArea);
    m_rows = new QWidget(scrollArea);
    m_rows->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto* rows = new QVBoxLayout(m_rows);
    rows->setSpacing(5);
    rows->setContentsMargins(0, 10, 10, 10);
    scrollArea->setWidget(m_rows);

    addRow(QStringLiteral("labelName"), QStringLiteral("企业名称："), QStringLiteral("labelNameVal"));
    addRow(QStringLiteral("labelNick_2"), QStringLiteral("企业简称："), QStringLiteral("labelNickVal"));
    addRow(QStringLiteral("labelPhone"), QStringLiteral("联系方式："), QStringLiteral("labelPhoneVal"));
    addRow(QStringLiteral("labelRegion"), QStringLiteral("地区："), QStringLiteral("labelRegionVal"));
    addRow(QStringLiteral("labelAddress"), QStringLiteral("详细地址："), QStringLiteral("labelAddressVal"))
        ->setWordWrap(true);
    addRow(QStringLiteral("labelIndustry"), QStringLiteral("行业类型："), QStringLiteral("labelIndustryVal"));
    addRow(QStringLiteral("labelOrganRole"), QStringLiteral("企业角色："), QStringLiteral("labelOrganRoleVal"));
    addRow(QStringLiteral("labelRoleType"), QStringLiteral("角色类型："), QStringLiteral("labelRoleTypeVal"));
    addRow(QStringLiteral("labelScope"), QStringLiteral("主营关键字："), QStringLiteral("labelScopeVal"));
    addRow(QStringLiteral("labelAlliance"), QStringLiteral("所属联盟："), QStringLiteral("labelAllianceVal"));
    addRow(QStringLiteral("labelLicense"), QStringLiteral("营业执照："), QStringLiteral("labelLicenseImg"));
    labelShopCaption = new QLabel(QStringLiteral("门店照片："), m_rows);
    labelShopCaption->setObjectName(QStringLiteral("labelShopImg"));
    labelShopCaption->setFixedWidth(150);
    labelShopCaption->setMaximumHeight(30);
    labelShopCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelShopCaption->setStyleSheet(QString::fromLatin1(kCaptionStyle));
    auto* shopRow = new QHBoxLayout;
    shopRow->setObjectName(QStringLiteral("horizontalLayout_13"));
    shopRow->addWidget(labelShopCaption);
    for (int i = 0; i < 3; ++i) {
        labelShopImg[i] = new QIconLabel(m_rows);
        labelShopImg[i]->setObjectName(QStringLiteral("labelShopImg%1").arg(i + 1));
        labelShopImg[i]->setMaximumHeight(60);
        labelShopImg[i]->setCursor(Qt::PointingHandCursor);
        shopRow->addWidget(labelShopImg[i]);
        // The label sends a path, not a number, so its place is looked up again in the current
        // list. A label with no photo loaded has no matching path, gets -1 and does nothing.
        connect(labelShopImg[i], &QIconLabel::clicked, this, [this](const QString& url) {
            const int index = photoPaths(false).indexOf(url);
            if (index >= 0)
                on_shoppic_clicked(index);
        });
    }
    shopRow->addStretch();
    static_cast<QVBoxLayout*>(m_rows->layout())->addLayout(shopRow);
    addRow(QStringLiteral("labelDetail"), QStringLiteral("企业详情："), QStringLiteral("labelDetailVal"))
        ->setWordWrap(true);

    buyerTableWidget = makeTradeTable(m_rows, QStringLiteral("buyerTableWidget"));
    sellerTableWidget = makeTradeTable(m_rows, QStringLiteral("sellerTableWidget"));
    // Pairs each caption with its table so that both rows are built alike; the object names are
    // used later to show or hide them.
    const struct
    {
        const char* name;
        const char* text;
        QTableWidget* table;
    } trades[] = { { "labelBuyer", "买家近90天成交信息：", buyerTableWidget },
        { "labelSeller", "卖家近90天成交信息：", sellerTableWidget } };
    for (const auto& trade : trades) {
        auto* caption = new QLabel(QString::fromUtf8(trade.text), m_rows);
        caption->setObjectName(QString::fromLatin1(trade.name));
        caption->setFixedWidth(150);
        caption->setMaximumHeight(50);
        caption->setWordWrap(true);
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        caption->setStyleSheet(QString::fromLatin1(kCaptionStyle));
        auto* row = new QHBoxLayout;
        row->addWidget(caption);
        row->addWidget(trade.table);
        rows->addLayout(row);
    }
    rows->addStretch();

    setMinimumWidth(560);
    setMinimumHeight(520);
    CenterOnDesktop(this);

    avatar = new HVAvatar(this);
    // The avatar lies outside the layouts and is placed by hand. The minimum width set above
    // already applies, so width() is at least 560, which gives x = 440. It is created after the
    // content and so stacks above it.
    avatar->setGeometry(width() - 120, 50, 88, 88);
    avatar->setAvatar(0, { QStringLiteral(":/Resources/organization_bigdefaultavater.png") });
    avatar->setImageSize(88, 3);

    // Whether the organisation is personal isn't known yet, so only the single group setting
    // decides here; showOrganInfo decides again once the reply is in.
    const bool tradesShown = HVConfiger::instance()->getSingleGroup().isEmpty();
    for (const char* name : { "labelBuyer", "buyerTableWidget", "labelSeller", "sellerTableWidget" })
        m_rows->findChild<QWidget*>(QString::fromLatin1(name))->setVisible(tradesShown);

    // The leading "1" is the code that Qt's SLOT macro puts before a signature, so this string
    // must match OnDownloadImageFinished exactly, parameter types included.
    HVOssInterface::GetInstance()->RegisterEvent(
        this, "1OnDownloadImageFinished(const HVFileInfo&, uint)", RegDownloadFinished);
}

// Appends a caption and value pair to the layout of m_rows, which must already be a QVBoxLayout.
// Returns the value label so that the caller can adjust it, for example with word wrap.
QLabel* CDetailsPage::addRow(const QString& captionName, const QString& caption, const QString& valueName)
{
    auto* captionLabel = new QLabel(caption, m_rows);
    captionLabel->setObjectName(captionName);
    captionLabel->setMinimumWidth(140);
    captionLabel->setMaximumSize(150, 30);
    captionLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    captionLabel->setStyleSheet(QString::fromLatin1(kCaptionStyle));
    // Server texts are shown as they stand, never as markup.
    auto* value = new QLabel(m_rows);
    value->setObjectName(valueName);
    value->setTextFormat(Qt::PlainText);
    value->setMinimumHeight(30);
    value->setStyleSheet(QString::fromLatin1(kValueStyle));
    auto* row = new QHBoxLayout;
    row->addWidget(captionLabel);
    row->addWidget(value, 1);
    static_cast<QVBoxLayout*>(m_rows->layout())->addLayout(row);
    // Links the value to its caption so that setRow can show or hide both from the value label
    // alone.
    value->setProperty("caption", QVariant::fromValue<QObject*>(captionLabel));
    return value;
}

// Takes only labels made by addRow, since the caption is read from the property stored there. The
// text is set even when the row is hidden, so no old text stays behind.
void CDetailsPage::setRow(QLabel* value, bool shown, const QString& text)
{
    auto* caption = qobject_cast<QLabel*>(value->property("caption").value<QObject*>());
    caption->setVisible(shown);
    value->setVisible(shown);
    value->setText(text);
}

// Each call sends a new request, even for the same id; the rows change only when its reply
// arrives.
void CDetailsPage::setOrganId(int id)
{
    organId = QString::number(id);
    requestOrganInfo();
}

// Shows a name before the reply is in; showOrganInfo later replaces it. The avatar is chosen by
// organId, so setOrganId should run first.
void CDetailsPage::setOrganName(const QString& name)
{
    labelNick->setText(name);
    avatar->setAvatar(2, { organId });
}

// The reply is allocated here, filled by the worker and freed after delivery, either by the page
// or by the relay.
void CDetailsPage::requestOrganInfo()
{
    auto* reply = new OrganReply;
    auto* relay = new ReplyRelay(this);
    // The id is copied before the work starts, so the background function never touches the page,
    // which may be closed meanwhile.
    const int id = organId.toInt();
    BackgroundWorker::instance()->start(
        [reply, id]() -> void* {
            ApiService::instance()->getOrganInfo(id, reply);
            return reply;
        },
        relay, &ReplyRelay::deliver);
}

// Takes ownership of the response and deletes it on success and failure alike. After a failed
// request the page keeps what it showed before.
void CDetailsPage::on_apiGetOrganInfo_finished(void* response)
{
    auto* reply = static_cast<OrganReply*>(response);
    if (reply && reply->isSuccess()) {
        // Copied first, because showOrganInfo and downloadPhotos read organInfo, and the reply is
        // deleted at the end.
        organInfo = reply->body;
        CFriendsImpl::instance()->addOrganizeFull(organInfo);
        showOrganInfo();
        downloadPhotos();
    }
    delete reply;
}

void CDetailsPage::on_frameHeight(int) { }

// Fills the rows from organInfo and can run repeatedly. Rows with empty texts are hidden, and a
// personal entry (mode other than 0) also hides the business rows and gets other captions.
void CDetailsPage::showOrganInfo()
{
    const OrganInfo& organ = organInfo.organ;
    const bool personal = organ.mode != 0;
    // Finds a label by the object name given in the constructor. The result is used without a
    // test, so a name changed there must be changed here too.
    auto label = [this](const char* name) { return m_rows->findChild<QLabel*>(QString::fromLatin1(name)); };
    const auto& value = label;
    const auto& caption = label;

    caption("labelName")->setText(personal ? QStringLiteral("用户昵称：") : QStringLiteral("企业名称："));
    value("labelNameVal")->setText(organ.organName);
    setRow(value("labelNickVal"), !organ.organAbbr.isEmpty() && !personal, organ.organAbbr);
    caption("labelPhone")->setText(personal ? QStringLiteral("手机号：") : QStringLiteral("业务电话："));
    setRow(value("labelPhoneVal"), !organ.telephone.isEmpty(), organ.telephone);
    const QString region
        = QStringLiteral("%1 %2 %3").arg(organ.provinceName).arg(organ.cityName).arg(organ.districtName);
    // Three empty names still leave the two spaces of the pattern, so the text is trimmed before
    // the test, or the row would show up blank.
    setRow(value("labelRegionVal"), !region.trimmed().isEmpty(), region);
    setRow(value("labelAddressVal"), !organ.address.isEmpty(), organ.address);
    caption("labelDetail")->setText(personal ? QStringLiteral("个人介绍：") : QStringLiteral("企业详情："));
    setRow(value("labelDetailVal"), !organ.introduction.isEmpty(), organ.introduction);
    setRow(value("labelIndustryVal"), !organ.indName.isEmpty(), organ.indName);
    setRow(value("labelOrganRoleVal"), !organ.className.isEmpty() && !personal, organ.className);
    setRow(value("labelRoleTypeVal"), !organ.classRoleName.isEmpty() && !personal, organ.classRoleName);
    setRow(value("labelScopeVal"), !organ.keyword.isEmpty() && !personal, organ.keyword);
    setRow(value("labelAllianceVal"), !organ.affiliation.isEmpty() && !personal, organ.affiliation);
    // One photo of type 1 with a path is enough. This row shows only a text; the picture itself is
    // not loaded into it.
    bool licensed = false;
    for (const OrganPhotoInfo& photo : organ.organPhotoList)
        licensed = licensed || (photo.photoType == 1 && !photo.path.isEmpty());
    setRow(value("labelLicenseImg"), !personal, licensed ? QStringLiteral("已审核") : QStringLiteral("无"));

    // Both conditions must hold: an organisation that is not personal, and no single group
    // configured.
    const bool tradesShown = !personal && HVConfiger::instance()->getSingleGroup().isEmpty();
    for (const char* name : { "labelBuyer", "buyerTableWidget", "labelSeller", "sellerTableWidget" })
        m_rows->findChild<QWidget*>(QString::fromLatin1(name))->setVisible(tradesShown);
    fillTradeRow(buyerTableWidget, organ.buyerTradeAmt, organ.buyerDealRate, organ.buyerDisputeRate);
    fillTradeRow(sellerTableWidget, organ.tradeAmt, organ.dealRate, organ.disputeRate);

    labelNick->setText(organ.organName);
    avatar->setAvatar(2, { organId });
}

// Lists the local files of the licence photos (type 1) or of all the others, in the server's
// order. Skipped entries close the gap, so an index counts usable paths and not entries of
// organPhotoList.
QStringList CDetailsPage::photoPaths(bool licence)
{
    QStringList paths;
    for (const OrganPhotoInfo& photo : qAsConst(organInfo.organ.organPhotoList)) {
        if ((photo.photoType == 1) != licence)
            continue;
        const QString local = CFriendsImpl::instance()->getLocalImagePath(CFriendsImpl::OrganPicture, organId, photo.path);
        // A path the cache refused, or no path at all, names no picture.
        if (!local.isEmpty() && !local.endsWith(QLatin1Char('/')))
            paths.append(local);
    }
    return paths;
}

// Needs organInfo and organId. The old keys are cleared first, so downloads for an earlier list no
// longer refresh the page unless the new list has the same path.
void CDetailsPage::downloadPhotos()
{
    downloadKeys.clear();
    for (const OrganPhotoInfo& photo : qAsConst(organInfo.organ.organPhotoList)) {
        // The key is the server's path, not the local one, because OnDownloadImageFinished
        // compares it with file.url.
        downloadKeys.append(photo.path);
        // Fetched only when missing.
        CFriendsImpl::instance()->getImagePath(CFriendsImpl::OrganPicture, organId, photo.path);
    }
    // Photos already on disk appear at once; the others follow as their downloads finish.
    showShopPhotos();
}

void CDetailsPage::showShopPhotos()
{
    const QStringList paths = photoPaths(false);
    const bool shown = !paths.isEmpty();
    labelShopCaption->setVisible(shown);
    for (QIconLabel* label : labelShopImg)
        label->setVisible(shown);
    // There are three labels, so a fourth photo gets none here, though viewPhoto still includes it
    // in its list.
    for (int i = 0; i < paths.size() && i < 3; ++i)
        loadPhoto(labelShopImg[i], paths.at(i));
}

// Leaves the label untouched while the file is missing or empty, which is normal before its
// download ends; the next refresh tries again.
void CDetailsPage::loadPhoto(QIconLabel* label, const QString& path)
{
    const QFileInfo file(path);
    if (path.isEmpty() || !file.exists() || file.size() == 0)
        return;
    const QImage image(path);
    // Scales to a height of 60 and keeps the proportions: 120 by 80 gives 120 * 60 / 80 = 90. An
    // unreadable image has height 0, so the test avoids dividing by zero and uses 60.
    const int width = image.height() >= 1 ? image.width() * 60 / image.height() : 60;
    label->setFixedSize(width, 60);
    if (!image.isNull())
        label->setPixmap(QPixmap::fromImage(GetRoundedRectImage(image, width, 60, 2, 2)));
    label->url = path;
}

void CDetailsPage::OnDownloadImageFinished(const HVFileInfo& file, uint ret)
{
    // Downloads of other pages can be reported too, so only a result of 200 for one of this page's
    // keys causes a refresh.
    if (ret == 200 && downloadKeys.contains(file.url))
        showShopPhotos();
}

// Licence photos come first in the list of viewPhoto, so their index is used unchanged. One out of
// range is ignored.
void CDetailsPage::on_licensepic_clicked(int index)
{
    if (index >= 0 && index < photoPaths(true).size())
        viewPhoto(index);
}

void CDetailsPage::on_shoppic_clicked(int index)
{
    // Shop photos follow the licence photos in the joined list: with 1 licence photo, shop index 2
    // becomes 1 + 2 = 3.
    if (index >= 0 && index < photoPaths(false).size())
        viewPhoto(photoPaths(true).size() + index);
}

// The index counts through licence photos and then the others. Both click handlers rely on this
// order, so it can't be changed here alone.
void CDetailsPage::viewPhoto(int index)
{
    showImageFiles(photoPaths(true) + photoPaths(false), index);
}
