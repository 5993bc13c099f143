/*
 * Shows the form in which a user completes a company's details, checks it and sends it to the
 * server, then copies the answer into the current user and the session. The constructor builds the
 * widgets and asks for the company types; setAccountInfo then supplies the ids and starts the
 * requests for settings, categories and makers. Replies arrive as void pointers, and the category,
 * maker and series handlers keep the full list in a member from which the search boxes are
 * refilled. Choices collect in two tables and in the picture keys until checkInput gathers them
 * into m_organInfo. Frames have fixed heights, so changes to tables, pictures or visible frames
 * must reach updateContentHeight.
 */
#include "CCompleteAccountWnd.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "CAreaWidget.h"
#include "CComboBoxSearchObject_200_30.h"
#include "CDelItemDelegate.h"
#include "CFriendsImpl.h"
#include "CHVMessageBox.h"
#include "CLineEdit.h"
#include "CMaincategoryBrand.h"
#include "CMaincategoryCarSerises.h"
#include "CNoFocusDelegate.h"
#include "CPushButtonLicense.h"
#include "CShopPhotoFrame.h"
#include "CTableView.h"
#include "CTextEdit.h"
#include "ConfigBody.h"
#include "HVConfiger.h"
#include "HVOrganize.h"
#include "HVOssInterface.h"
#include "HVPlatform.h"
#include "HVUiHelper.h"
#include "HVUser.h"
#include "IContextService.h"
#include "IndustryBody.h"
#include "LoginRespBody.h"
#include "MakersBody.h"
#include "MobileNumber.h"
#include "MyCategoryBody.h"
#include "OrganForm.h"
#include "OrganPictureKey.h"
#include "SeriesListBody.h"
#include "SessionData.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegExpValidator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QtDebug>

#include <memory>

namespace {

const QString kTitle = QStringLiteral("完善企业信息");
// The suffixes are listed in lower and upper case because file dialogs on some systems match them
// case-sensitively.
const char* const kPictureFilter = "图片(*.bmp *.jpg *.png *.jpeg *.BMP *.JPG *.PNG *.JPEG)";
const char* const kTypeButton
    = ".QPushButton:checked{border-image: url(:/Resources/login/small_check.png);font: 14px;color: #999999;}"
      ".QPushButton:!checked{border:1px solid #d3dce6;border-radius:2px;background-color:#ffffff;font:14px;"
      "color:#999999;}";
const char* const kDeleteAll
    = ".QPushButton{border:0px;background-color:#eef1f6;color:#222222;font:14px;}"
      ".QPushButton:hover{background-color:#ff4948;color:#ffffff;}";

// Holds one chooser for the whole process, built on the first call. It is returned by reference so
// that setFileChooser can replace it in place; both upload handlers call through it and treat an
// empty path as a cancelled choice.
CCompleteAccountWnd::FileChooser& fileChooser()
{
    static CCompleteAccountWnd::FileChooser chooser
        = [](QWidget* parent, const QString& title, const QString& filter) {
              return AskOpenFileName(parent, title, QString(), filter);
          };
    return chooser;
}

// The fixed width makes the fields of the different frames start at the same x position. The text
// is placed inside HTML, so a caption containing characters such as < would be read as markup.
QLabel* caption(QWidget* parent, const QString& text, int width = 80)
{
    auto* label = new QLabel(parent);
    label->setFixedSize(width, 30);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setStyleSheet(QStringLiteral(".QLabel{border:0px;background:transparent;font:14px}"));
    label->setText(QStringLiteral("<span style=\"color:#999999;\">%1</span>").arg(text));
    return label;
}

// Starts at 35 pixels, the height of a table without rows; resizeCategoryTable and
// resizeCarSeriesTable add 35 for each row. Selection and editing are off, so the content changes
// through the models alone.
CTableView* table(QWidget* parent, const char* name, const QVector<int>& widths)
{
    auto* view = new CTableView(parent);
    view->setObjectName(QString::fromLatin1(name));
    view->setFixedHeight(35);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setStyleSheet(QStringLiteral("QTreeView{background:#ffffff;font:14px;color:#222222;border:1px solid #d3dce6;}"
                                       "QTreeView::item{border-right:1px solid #d3dce6;border-bottom:1px solid #d3dce6;}"));
    view->setColumnWidths(widths);
    return view;
}

// Leaves the box with the placeholder as its one entry, at index 0, so real entries start at 1 and
// the index handlers can ignore any index of 0 or less. Signals are blocked because clearing and
// refilling would otherwise look like a choice by the user.
void resetBox(CCompleteAccountWnd::SearchBox* box, const QString& placeholder)
{
    const QSignalBlocker blocker(box);
    box->clear();
    box->addItem(placeholder);
    box->setCurrentIndex(0);
}

} // namespace

// The order matters: setupUi creates the widgets that all later steps use, and the models must
// exist before the resize functions count their rows. The two choice frames start hidden and
// appear when a company type is toggled in on_companytypechange.
CCompleteAccountWnd::CCompleteAccountWnd(QWidget* parent)
    : CTKSDialogTemplate(parent)
{
    setWindowTitle(QStringLiteral("%1-完善企业信息").arg(QGuiApplication::applicationDisplayName()));
    setupUi();
    setMinimumSize(860, 760);
    setTitle(kTitle);
    setWindowModality(Qt::WindowModal);
    CenterOnDesktop(this);

    lineEditCompanyName->setPlaceholderText(QStringLiteral("必填；限6～20位数字、字母、汉字"));
    lineEditAbbreviation->setPlaceholderText(QStringLiteral("必填；限2～6位数字、字母、汉字"));
    textEditAddress->setPlaceholderText(QStringLiteral("选填"));
    lineEditContactsWay->setPlaceholderText(QStringLiteral("必填"));
    textEditIntroduce->setPlaceholderText(QStringLiteral("选填；100字以内"));
    // The field is the validator's parent, so the validator is deleted together with it.
    auto validator = [](CLineEdit* field, const QString& pattern) {
        field->setValidator(new QRegExpValidator(QRegExp(pattern), field));
    };
    // The pattern asks for exactly 20 characters, but a shorter matching text counts as
    // intermediate and can still be typed. The validator therefore filters characters and caps the
    // length, while the lower limit of 6 is enforced in checkInput.
    validator(lineEditCompanyName, QStringLiteral("^[\u4e00-\u9fa5_a-zA-Z0-9]{20}$"));
    validator(lineEditAbbreviation, QStringLiteral("^[\u4e00-\u9fa5_a-zA-Z0-9]{6}$"));
    // Restricts typing to at most 11 digits; whether they form a mobile number is decided by
    // isMobileNumber in checkInput.
    validator(lineEditContactsWay, QStringLiteral("^[0-9]{11}$"));
    textEditIntroduce->setMaxLength(100);
    textEditAddress->setMaxLength(128);

    connect(pushButtonGetLicense->button(), &QPushButton::clicked, this, &CCompleteAccountWnd::on_uploading);
    connect(pushButtonShopPhoto, &CShopPhotoFrame::sg_frameHeight, this, &CCompleteAccountWnd::on_frameHeight);
    connect(pushButtonShopPhoto, &CShopPhotoFrame::sg_uploadingshopphoto, this,
        &CCompleteAccountWnd::on_uploadingshopphoto);
    connect(pushButtonShopPhoto, &CShopPhotoFrame::sg_delshopphoto, this, &CCompleteAccountWnd::on_delshopphoto);
    // The slot is named by text, and the leading 1 is the code Qt's SLOT macro puts before a
    // signature. The compiler does not check this string, so renaming OnUploadImgFinished or
    // changing its parameters must be repeated here.
    HVOssInterface::GetInstance()->RegisterEvent(
        this, "1OnUploadImgFinished(const HVFileInfo&, uint)", RegUploadFinished);

    // One delegate serves both tables. A view does not take ownership of its delegate, so the
    // window is the parent here, and each delete delegate below belongs to its own view.
    auto* noFocus = new CNoFocusDelegate(this);
    m_categoryModel = new CMaincategoryBrand(tableViewVariety);
    tableViewVariety->setModel(m_categoryModel);
    m_carSeriesModel = new CMaincategoryCarSerises(tableViewCarSerises);
    tableViewCarSerises->setModel(m_carSeriesModel);
    for (CTableView* view : { tableViewVariety, tableViewCarSerises }) {
        view->setItemDelegate(noFocus);
        auto* deleteDelegate = new CDelItemDelegate(view);
        deleteDelegate->m_nLeftMargin = 15;
        deleteDelegate->m_nTopMargin = 7;
        deleteDelegate->m_nRightMargin = -15;
        deleteDelegate->m_nBottomMargin = -8;
        // A delegate set for a column takes precedence over the view's general one, so column 0
        // draws the delete button while the other columns keep the shared delegate.
        view->setItemDelegateForColumn(0, deleteDelegate);
        if (view == tableViewVariety)
            connect(deleteDelegate, &CDelItemDelegate::sg_button_clicked, this,
                [this](const QModelIndex& index, int) { on_delItem_category(index); });
        else
            connect(deleteDelegate, &CDelItemDelegate::sg_button_clicked, this,
                [this](const QModelIndex& index, int) { on_delItem_carserises(index); });
        view->installEventFilter(this);
        // The button is a child of the view and not part of its model. Its 48 by 33 pixels at
        // offset 1 fit inside the first column, 50 wide, and the 35 pixel strip that remains when
        // there are no rows, so it stays reachable with an empty table.
        auto* all = new QPushButton(QStringLiteral("全删"), view);
        all->setObjectName(view == tableViewVariety ? QStringLiteral("pushButtonDelAllBrand")
                                                    : QStringLiteral("pushButtonDelAllSeries"));
        all->setGeometry(1, 1, 48, 33);
        all->setCursor(Qt::PointingHandCursor);
        all->setStyleSheet(QString::fromLatin1(kDeleteAll));
        connect(all, &QPushButton::clicked, this,
            view == tableViewVariety ? &CCompleteAccountWnd::on_delItem_allbrand
                                     : &CCompleteAccountWnd::on_delItem_allcarserises);
    }
    frameVariety->hide();
    frameCarSerises->hide();
    // The tables set the heights of their frames, and updateContentHeight adds those frames up, so
    // it has to come last.
    resizeCategoryTable();
    resizeCarSeriesTable();
    framememberid->hide();
    updateContentHeight();

    // A choice in a box goes to an OnSave or OnUpdate handler, while typing in its search field
    // goes to an OnFilter handler that rebuilds the box. The filters block the box's signals, so
    // rebuilding does not trigger the choice handlers.
    connect(comboBoxVariety, &SearchBox::currentIndexChanged, this, &CCompleteAccountWnd::OnSaveCategory);
    connect(comboBoxFactory, &SearchBox::currentIndexChanged, this, &CCompleteAccountWnd::OnUpdateCarSerises);
    connect(comboBoxCarSerises, &SearchBox::currentIndexChanged, this, &CCompleteAccountWnd::OnSaveCarSerises);
    connect(comboBoxVariety->searchField(), &QLineEdit::textChanged, this, &CCompleteAccountWnd::OnFilterCategory);
    connect(comboBoxFactory->searchField(), &QLineEdit::textChanged, this, &CCompleteAccountWnd::OnFilterFactory);
    connect(comboBoxCarSerises->searchField(), &QLineEdit::textChanged, this,
        &CCompleteAccountWnd::OnFilterCarSerices);

    // The work function returns its reply as a void pointer and the handler casts it back, so both
    // must name the same ApiResponse type. The handler also deletes the object. The other requests
    // started in this class with ApiResponse follow the same pattern.
    BackgroundWorker::instance()->start(
        []() -> void* {
            auto* reply = new ApiResponse<IndustryBody>;
            ApiService::instance()->getCompanyTypes(1, reply);
            return reply;
        },
        this, &CCompleteAccountWnd::on_apiGetCompanyType_finished);
}

CCompleteAccountWnd::~CCompleteAccountWnd() = default;

// Replaces the chooser for all windows of this class, not just one, and takes effect at the next
// press of an upload button.
void CCompleteAccountWnd::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

// Builds the widget tree and fills the member pointers, so it must run once, before anything else
// touches a widget. Qt parents own everything created here. The frames are stacked in one vertical
// layout inside the scroll area, in the order in which the user sees them.
void CCompleteAccountWnd::setupUi()
{
    QWidget* content = getParent();
    auto* gridLayout = new QGridLayout(content);
    gridLayout->setSpacing(0);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    auto* frame = new QFrame(content);
    frame->setObjectName(QStringLiteral("frame"));
    frame->setMaximumSize(860, 760);
    frame->setStyleSheet(QStringLiteral(".QFrame{border:0px solid #d3dce6;background-color:#ffffff;}"));
    gridLayout->addWidget(frame);
    auto* gridLayout_2 = new QGridLayout(frame);
    gridLayout_2->setSpacing(0);
    gridLayout_2->setContentsMargins(0, 0, 0, 0);

    auto* frameMenu = new QFrame(frame);
    frameMenu->setObjectName(QStringLiteral("frameMenu"));
    frameMenu->setFixedHeight(84);
    auto* menu = new QHBoxLayout(frameMenu);
    menu->setContentsMargins(0, 14, 0, 25);
    auto* labelLogo = new QLabel(frameMenu);
    labelLogo->setObjectName(QStringLiteral("labelLogo"));
    labelLogo->setFixedSize(191, 45);
    labelLogo->setStyleSheet(
        QStringLiteral(".QLabel{border-image:url(:/Resources/login/logo.png);background:transparent;border:0px;}"));
    menu->addStretch();
    menu->addWidget(labelLogo);
    menu->addStretch();
    gridLayout_2->addWidget(frameMenu, 0, 0);

    scrollArea = new QScrollArea(frame);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    // The content widget follows the width of the viewport, while its height is fixed by
    // updateContentHeight. Once that height exceeds the viewport, the vertical scroll bar appears.
    scrollArea->setWidgetResizable(true);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setStyleSheet(QStringLiteral(
        "QScrollArea{border:0px;background-color:#ffffff;}"
        "QScrollBar:vertical{width:7px;background:transparent;border:0px;}"
        "QScrollBar::handle:vertical{background:#dddddd;border-radius:3px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"));
    // Created without a parent because setWidget hands it over to the scroll area.
    auto* frameContent = new QFrame;
    frameContent->setObjectName(QStringLiteral("frameContent"));
    frameContent->setStyleSheet(QStringLiteral(".QFrame{border:0px;background-color:#ffffff;}"));
    scrollArea->setWidget(frameContent);
    gridLayout_2->addWidget(scrollArea, 1, 0);
    auto* verticalLayout = new QVBoxLayout(frameContent);
    verticalLayout->setSpacing(10);
    verticalLayout->setContentsMargins(30, 0, 30, 0);

    frameMainInfo = new QFrame(frameContent);
    frameMainInfo->setObjectName(QStringLiteral("frameMainInfo"));
    // Five rows of 30 pixels and the 70 pixel address field make 220, and five gaps of 10 bring it
    // to 270, so 280 holds them. A further row needs a larger value, since updateContentHeight
    // reads this height as it stands.
    frameMainInfo->setFixedHeight(280);
    auto* main = new QGridLayout(frameMainInfo);
    main->setSpacing(10);
    main->setContentsMargins(0, 0, 0, 0);
    lineEditCompanyName = new CLineEdit(frameMainInfo);
    lineEditCompanyName->setObjectName(QStringLiteral("lineEditCompanyName"));
    lineEditCompanyName->setFixedSize(240, 30);
    lineEditCompanyName->setMaxLength(20);
    lineEditAbbreviation = new CLineEdit(frameMainInfo);
    lineEditAbbreviation->setObjectName(QStringLiteral("lineEditAbbreviation"));
    lineEditAbbreviation->setFixedSize(240, 30);
    lineEditAbbreviation->setMaxLength(6);
    // The shared area selector: its three boxes carry this form's names.
    areaWidget = new CAreaWidget(frameMainInfo);
    areaWidget->setObjectName(QStringLiteral("areaWidget"));
    areaWidget->setComboBoxSize(500, 30);
    textEditAddress = new CTextEdit(frameMainInfo);
    textEditAddress->setObjectName(QStringLiteral("textEditAddress"));
    textEditAddress->setFixedSize(500, 70);
    lineEditContactsWay = new CLineEdit(frameMainInfo);
    lineEditContactsWay->setObjectName(QStringLiteral("lineEditContactsWay"));
    lineEditContactsWay->setFixedSize(240, 30);
    // Stays empty until the company types arrive; on_apiGetCompanyType_finished then adds one
    // button per type.
    horizontalLayoutType = new QHBoxLayout;
    horizontalLayoutType->setSpacing(10);
    // The position in this list is the grid row. The second member is a QObject pointer because
    // the last entry is a layout: the cast to QWidget fails for it, and the loop adds it with
    // addLayout instead.
    const QList<QPair<QString, QObject*>> rows { { QStringLiteral("企业名称："), lineEditCompanyName },
        { QStringLiteral("企业简称："), lineEditAbbreviation }, { QStringLiteral("地址："), areaWidget },
        { QStringLiteral("详细地址："), textEditAddress }, { QStringLiteral("联系方式："), lineEditContactsWay },
        { QStringLiteral("企业类型："), horizontalLayoutType } };
    for (int r = 0; r < rows.size(); ++r) {
        main->addWidget(caption(frameMainInfo, rows.at(r).first), r, 0, Qt::AlignTop);
        if (auto* widget = qobject_cast<QWidget*>(rows.at(r).second))
            main->addWidget(widget, r, 1, Qt::AlignLeft);
        else
            main->addLayout(horizontalLayoutType, r, 1, Qt::AlignLeft);
    }
    verticalLayout->addWidget(frameMainInfo);

    frameVariety = new QFrame(frameContent);
    frameVariety->setObjectName(QStringLiteral("frameVariety"));
    auto* variety = new QGridLayout(frameVariety);
    variety->setSpacing(10);
    variety->setContentsMargins(0, 0, 0, 0);
    comboBoxVariety = new SearchBox(frameVariety);
    comboBoxVariety->setObjectName(QStringLiteral("comboBoxVariety"));
    tableViewVariety = table(frameVariety, "tableViewVariety", { 50, 30, -1 });
    variety->addWidget(caption(frameVariety, QStringLiteral("主营品类：")), 0, 0);
    variety->addWidget(comboBoxVariety, 0, 1);
    variety->setColumnStretch(2, 1);
    variety->addWidget(tableViewVariety, 1, 1, 1, 2);
    verticalLayout->addWidget(frameVariety);

    frameCarSerises = new QFrame(frameContent);
    frameCarSerises->setObjectName(QStringLiteral("frameCarSerises"));
    auto* series = new QGridLayout(frameCarSerises);
    series->setSpacing(10);
    series->setContentsMargins(0, 0, 0, 0);
    comboBoxFactory = new SearchBox(frameCarSerises);
    comboBoxFactory->setObjectName(QStringLiteral("comboBoxFactory"));
    comboBoxCarSerises = new SearchBox(frameCarSerises);
    comboBoxCarSerises->setObjectName(QStringLiteral("comboBoxCarSerises"));
    tableViewCarSerises = table(frameCarSerises, "tableViewCarSerises", { 50, 30, -1, -1 });
    series->addWidget(caption(frameCarSerises, QStringLiteral("主营车系：")), 0, 0);
    series->addWidget(comboBoxFactory, 0, 1);
    series->addWidget(comboBoxCarSerises, 0, 2);
    series->setColumnStretch(3, 1);
    series->addWidget(tableViewCarSerises, 1, 1, 1, 3);
    verticalLayout->addWidget(frameCarSerises);

    frameLicense = new QFrame(frameContent);
    frameLicense->setObjectName(QStringLiteral("frameLicense"));
    auto* licence = new QGridLayout(frameLicense);
    licence->setHorizontalSpacing(10);
    licence->setVerticalSpacing(0);
    licence->setContentsMargins(0, 0, 0, 0);
    pushButtonGetLicense = new CPushButtonLicense(frameLicense);
    pushButtonGetLicense->setObjectName(QStringLiteral("pushButtonGetLicense"));
    pushButtonGetLicense->setButtonText(QStringLiteral("上传"));
    licence->addWidget(caption(frameLicense, QStringLiteral("营业执照：")), 0, 0, Qt::AlignTop);
    licence->addWidget(pushButtonGetLicense, 0, 1, Qt::AlignLeft);
    licence->setColumnStretch(2, 1);
    verticalLayout->addWidget(frameLicense);

    frameShopPhoto = new QFrame(frameContent);
    frameShopPhoto->setObjectName(QStringLiteral("frameShopPhoto"));
    auto* shop = new QHBoxLayout(frameShopPhoto);
    shop->setSpacing(10);
    shop->setContentsMargins(0, 0, 0, 0);
    pushButtonShopPhoto = new CShopPhotoFrame(frameShopPhoto);
    pushButtonShopPhoto->setObjectName(QStringLiteral("pushButtonShopPhoto"));
    shop->addWidget(caption(frameShopPhoto, QStringLiteral("门店照片：")), 0, Qt::AlignTop);
    shop->addWidget(pushButtonShopPhoto);
    shop->addStretch();
    verticalLayout->addWidget(frameShopPhoto);

    frameIntroduce = new QFrame(frameContent);
    frameIntroduce->setObjectName(QStringLiteral("frameIntroduce"));
    frameIntroduce->setFixedHeight(70);
    auto* introduce = new QHBoxLayout(frameIntroduce);
    introduce->setSpacing(10);
    introduce->setContentsMargins(0, 0, 0, 0);
    textEditIntroduce = new CTextEdit(frameIntroduce);
    textEditIntroduce->setObjectName(QStringLiteral("textEditIntroduce"));
    textEditIntroduce->setFixedHeight(70);
    introduce->addWidget(caption(frameIntroduce, QStringLiteral("企业详情：")), 0, Qt::AlignTop);
    introduce->addWidget(textEditIntroduce, 1);
    verticalLayout->addWidget(frameIntroduce);

    framememberid = new QFrame(frameContent);
    framememberid->setObjectName(QStringLiteral("framememberid"));
    framememberid->setFixedHeight(30);
    verticalLayout->addWidget(framememberid);
    verticalLayout->addStretch();

    frameYes = new QFrame(frameContent);
    frameYes->setObjectName(QStringLiteral("frameYes"));
    frameYes->setFixedHeight(90);
    auto* yes = new QHBoxLayout(frameYes);
    yes->setContentsMargins(0, 30, 0, 30);
    pushButtonYes = new QPushButton(QStringLiteral("完成"), frameYes);
    pushButtonYes->setObjectName(QStringLiteral("pushButtonYes"));
    pushButtonYes->setFixedSize(200, 30);
    pushButtonYes->setCursor(Qt::PointingHandCursor);
    // Being the default button, it is also triggered by Enter in the dialog, so pressing Enter in
    // a field can start the check and the save.
    pushButtonYes->setAutoDefault(true);
    pushButtonYes->setDefault(true);
    pushButtonYes->setStyleSheet(QStringLiteral(
        ".QPushButton{color:#ffffff;font:14px;background-color:#29a1f7;border:0px;border-radius:2px;}"
        ".QPushButton:hover{background-color:#4ab0fb;}.QPushButton:pressed{background-color:#2087d3;}"
        ".QPushButton:disabled{background-color:#c9d0d5;}"));
    yes->addStretch();
    yes->addWidget(pushButtonYes);
    yes->addStretch();
    verticalLayout->addWidget(frameYes);
    connect(pushButtonYes, &QPushButton::clicked, this, &CCompleteAccountWnd::on_pushButtonYes_clicked);
}

// Prefers the organisation id of the session and falls back to the one given to setAccountInfo.
// With a session id of 0 and a given id of 42 the result is "42". Picture keys and the local
// picture path are built from it.
QString CCompleteAccountWnd::organId() const
{
    const int id = SessionData::getUserInfo().organID;
    return QString::number(id > 0 ? id : m_organId);
}

// Shows a message with a single OK button. It carries the final success notice as well as the
// errors.
void CCompleteAccountWnd::warn(const QString& title, const QString& text)
{
    CHVMessageBox::warning(this, title, text, CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
}

// Stores the ids first, because uploads and the final save read them. An empty name or phone
// leaves the field as it is. The requests started here do not depend on each other, and their
// replies may arrive in any order, so each handler fills only its own part of the form.
void CCompleteAccountWnd::setAccountInfo(
    const QString& userId, int organId, const QString& organName, const QString& phone, bool flag)
{
    Q_UNUSED(flag);
    m_userId = userId;
    m_organId = organId;
    if (!organName.isEmpty())
        lineEditCompanyName->setText(organName);
    if (!phone.isEmpty())
        lineEditContactsWay->setText(phone);
    startAppConfigRequest(this, &CCompleteAccountWnd::onAppConfigFinished);
    // The area selector asks for the provinces when it is first shown.
    areaWidget->setSelectedAreas(0, 0, 0);
    BackgroundWorker::instance()->start(
        []() -> void* {
            auto* reply = new ApiResponse<MyCategoryBody>;
            ApiService::instance()->getMyCategories(reply);
            return reply;
        },
        this, &CCompleteAccountWnd::on_apiGetCategory_finished);
    BackgroundWorker::instance()->start(
        []() -> void* {
            auto* reply = new ApiResponse<MakersBody>;
            ApiService::instance()->getFactories(reply);
            return reply;
        },
        this, &CCompleteAccountWnd::on_apiGetFactory_finished);
}

// Without a configuration neither the message server nor the storage is set up. A port text that
// is not a number becomes 0 through toUInt. A failed storage set-up is only logged, and the form
// stays open.
void CCompleteAccountWnd::onAppConfigFinished(void* response)
{
    const std::optional<ConfigBody> config = takeAppConfig(response);
    if (!config)
        return;
    HVConfiger::instance()->setImServer(config->im.imDomain, config->im.imIp, config->im.imPcPort.toUInt());
    qInfo().noquote() << QStringLiteral("初始化IM服务，IM_IP:%1，IM_PORT:%2").arg(config->im.imIp, config->im.imPcPort);
    if (!initStorage(config->oss))
        qCritical().noquote() << QStringLiteral("初始化阿里云失败！");
}

void CCompleteAccountWnd::on_apiGetCompanyType_finished(void* response)
{
    std::unique_ptr<ApiResponse<IndustryBody>> reply(static_cast<ApiResponse<IndustryBody>*>(response));
    // On failure no buttons are made and no message is shown. checkInput allows for a missing
    // group by testing the pointer before it asks for the checked id.
    if (!reply || !reply->isSuccess())
        return;
    m_companyTypeGroup = new QButtonGroup(this);
    m_companyTypeGroup->setExclusive(true);
    // Connected to the group and not to single buttons, so buttons added later are covered. The id
    // given to addButton is what idToggled reports and what checkInput sends as the type.
    connect(m_companyTypeGroup, &QButtonGroup::idToggled, this, &CCompleteAccountWnd::on_companytypechange);
    for (const IndustryInfo& type : qAsConst(reply->body.list)) {
        auto* button = new QPushButton(type.className, this);
        button->setCheckable(true);
        button->setFixedHeight(30);
        button->setContentsMargins(5, 0, 5, 0);
        button->setStyleSheet(QString::fromLatin1(kTypeButton));
        m_companyTypeGroup->addButton(button, type.id);
        horizontalLayoutType->addWidget(button);
        horizontalLayoutType->addSpacing(5);
    }
}

// In an exclusive group a switch produces two calls, one for the button that goes off and one for
// the button that goes on. Going from 5 to 6 therefore hides the car series frame in one call and
// shows the category frame in the other, in whichever order they come. Other ids change no frame.
void CCompleteAccountWnd::on_companytypechange(int id, bool checked)
{
    if (id == 5)
        frameCarSerises->setVisible(checked);
    else if (id == 6)
        frameVariety->setVisible(checked);
    updateContentHeight();
}

// ---- Main categories --------------------------------------------------------

void CCompleteAccountWnd::on_apiGetCategory_finished(void* response)
{
    std::unique_ptr<ApiResponse<MyCategoryBody>> reply(static_cast<ApiResponse<MyCategoryBody>*>(response));
    if (!reply)
        return;
    if (!reply->isSuccess()) {
        const QString text = QStringLiteral("获取主营品类失败,原因：%1").arg(reply->getReturnMsg());
        qCritical().noquote() << text;
        warn(QStringLiteral("企业信息"), text);
        return;
    }
    // The full list is kept because the filter rebuilds the box from it and getCurrentCategory
    // looks up names in it by code.
    m_categories = reply->body.gcategoryList;
    OnFilterCategory(QString());
}

// Rebuilds the box from the full list, so deleting typed letters brings entries back. Every name
// contains the empty text, so an empty filter lists them all. If only the third category matches,
// the box holds the placeholder at 0 and that category at 1: an index in the box is no index into
// m_categories, and the code travels as item data.
void CCompleteAccountWnd::OnFilterCategory(const QString& text)
{
    resetBox(comboBoxVariety, QStringLiteral("请选择主营品类"));
    const QSignalBlocker blocker(comboBoxVariety);
    for (const GCategory& category : qAsConst(m_categories))
        if (category.gcategoryName.contains(text))
            comboBoxVariety->addItem(category.gcategoryName, category.gcategoryCode);
}

// Moves a chosen category into the table and returns the box to its placeholder, so the same entry
// can be chosen again later. A category whose name is already in the table gets a notice and no
// second row.
void CCompleteAccountWnd::OnSaveCategory(int index)
{
    if (index <= 0)
        return;
    // Name and code must be read before OnFilterCategory runs, because it empties the box and
    // makes the index meaningless.
    const QString name = comboBoxVariety->currentText();
    const QString code = comboBoxVariety->itemData(index, Qt::UserRole).toString();
    {
        // Without the blocker, clearing the field would emit textChanged and run the filter an
        // extra time, even though it is called directly below.
        const QSignalBlocker blocker(comboBoxVariety->searchField());
        comboBoxVariety->searchField()->clear();
    }
    OnFilterCategory(QString());
    for (int r = 0; r < m_categoryModel->rowCount(); ++r) {
        if (m_categoryModel->index(r, 2).data().toString() == name) {
            CHVMessageBox::information(this, QStringLiteral("企业信息"), QStringLiteral("您已添加了该品类！"),
                CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
            return;
        }
    }
    m_categoryModel->appendRowData({ name, code });
    resizeCategoryTable();
    updateContentHeight();
}

void CCompleteAccountWnd::on_delItem_category(const QModelIndex& index)
{
    // An invalid index has no model, so this test rejects it along with an index from another
    // table.
    if (index.model() != m_categoryModel)
        return;
    m_categoryModel->removeRowData(index.row());
    resizeCategoryTable();
    updateContentHeight();
}

void CCompleteAccountWnd::on_delItem_allbrand()
{
    m_categoryModel->clearRowDatas();
    resizeCategoryTable();
    updateContentHeight();
}

// Turns the table rows back into category records for checkInput. Rows whose code is not in
// m_categories are left out. Results are appended, so the caller has to clear the list first, as
// checkInput does. The return value is true even when nothing was found, so the list itself has to
// be tested.
bool CCompleteAccountWnd::getCurrentCategory(QList<OrganCategoryInfo>& categoryList)
{
    // A row keeps its category's code: it is matched against the codes.
    for (int r = 0; r < m_categoryModel->rowCount(); ++r) {
        const QString code = m_categoryModel->index(r, 0).data(Qt::UserRole + 1).toString();
        for (const GCategory& category : qAsConst(m_categories)) {
            if (category.gcategoryCode != code)
                continue;
            OrganCategoryInfo info;
            info.categoryID = code;
            info.categoryName = category.gcategoryName;
            categoryList.append(info);
            break;
        }
    }
    return true;
}

// ---- Makers and car series ----------------------------------------------------

void CCompleteAccountWnd::on_apiGetFactory_finished(void* response)
{
    std::unique_ptr<ApiResponse<MakersBody>> reply(static_cast<ApiResponse<MakersBody>*>(response));
    if (!reply)
        return;
    if (!reply->isSuccess()) {
        warn(QStringLiteral("企业信息"), QStringLiteral("获取品牌信息失败原因：%1").arg(reply->getReturnMsg()));
        return;
    }
    m_makers = reply->body.makesList;
    // Sorted once here; each refill of the box walks m_makers in order and so keeps this order.
    sortMakers(m_makers);
    OnFilterFactory(QString());
    resetBox(comboBoxCarSerises, QStringLiteral("请选择车系"));
    // The series depend on the maker, so the box stays disabled until OnUpdateCarSerises sees a
    // real maker.
    comboBoxCarSerises->setEnabled(false);
    updateContentHeight();
}

void CCompleteAccountWnd::OnFilterFactory(const QString& text)
{
    resetBox(comboBoxFactory, QStringLiteral("请选择厂家"));
    const QSignalBlocker blocker(comboBoxFactory);
    for (const MakerInfo& maker : qAsConst(m_makers))
        if (maker.name.contains(text))
            comboBoxFactory->addItem(maker.name, maker.makeID);
}

// Choosing a maker enables the series box and requests that maker's series; the box is filled when
// the reply arrives. Going back to the placeholder empties the series box and disables it.
void CCompleteAccountWnd::OnUpdateCarSerises(int index)
{
    if (index <= 0) {
        resetBox(comboBoxCarSerises, QStringLiteral("请选择车系"));
        comboBoxCarSerises->setEnabled(false);
        return;
    }
    comboBoxCarSerises->setEnabled(true);
    const QString makeID = comboBoxFactory->itemData(index, Qt::UserRole).toString();
    startCarSeriesRequest(makeID, this, &CCompleteAccountWnd::on_apiGetCarSeries_finished);
}

void CCompleteAccountWnd::on_apiGetCarSeries_finished(void* response)
{
    std::unique_ptr<ApiResponse<SeriesListBody>> reply(static_cast<ApiResponse<SeriesListBody>*>(response));
    if (!reply)
        return;
    if (!reply->isSuccess()) {
        warn(QStringLiteral("企业信息"), QStringLiteral("获取车系信息失败！"));
        return;
    }
    // A reply is used only if it belongs to the maker selected now. If the user picks A and then
    // quickly B, A's late list must not fill the box while B is shown.
    if (!isCurrentMakerReply(
            *reply, comboBoxFactory->itemData(comboBoxFactory->currentIndex(), Qt::UserRole).toString()))
        return;
    m_series = reply->body.seriesList;
    OnFilterCarSerices(QString());
}

// The entry for the whole range is added before the filter applies, so it stays at index 1
// whatever is typed. With two matching series the box holds the placeholder at 0, the whole range
// at 1 and the series at 2 and 3. The whole range carries the id 0, which OnSaveCarSerises reads
// as "0".
void CCompleteAccountWnd::OnFilterCarSerices(const QString& text)
{
    resetBox(comboBoxCarSerises, QStringLiteral("请选择车系"));
    const QSignalBlocker blocker(comboBoxCarSerises);
    comboBoxCarSerises->addItem(wholeCarRange(), 0);
    for (const SeriesInfo& series : qAsConst(m_series))
        if (series.name.contains(text))
            comboBoxCarSerises->addItem(series.name, series.seriesid);
}

void CCompleteAccountWnd::OnSaveCarSerises(int index)
{
    if (index <= 0)
        return;
    // The choice is copied out of both boxes first, since the filters called further down clear
    // them.
    OrganVehicleInfo choice;
    choice.makeName = comboBoxFactory->currentText();
    choice.makeID = comboBoxFactory->itemData(comboBoxFactory->currentIndex(), Qt::UserRole).toString();
    choice.seriesName = comboBoxCarSerises->currentText();
    choice.seriesID = comboBoxCarSerises->itemData(index, Qt::UserRole).toString();
    for (SearchBox* box : { comboBoxFactory, comboBoxCarSerises }) {
        const QSignalBlocker blocker(box->searchField());
        box->searchField()->clear();
    }
    OnFilterFactory(QString());
    OnFilterCarSerices(QString());
    // The table is rebuilt from m_selectedSeries only if addCarSeries reports success, which keeps
    // the rows in step with the list that checkInput sends.
    if (addCarSeries(this, m_selectedSeries, m_makers, choice))
        showCarSeries(m_carSeriesModel, m_selectedSeries);
    resizeCarSeriesTable();
    updateContentHeight();
}

void CCompleteAccountWnd::on_delItem_carserises(const QModelIndex& index)
{
    // The list sent follows the table: the row's own maker and series go.
    if (index.model() != m_carSeriesModel || index.row() < 0 || index.row() >= m_carSeriesModel->rowCount())
        return;
    // Column 0 carries the maker and series ids in two user roles. They have to be read before
    // removeRowData, because afterwards this position belongs to the next row or to none.
    const QModelIndex first = m_carSeriesModel->index(index.row(), 0);
    removeCarSeries(
        m_selectedSeries, first.data(Qt::UserRole + 19).toString(), first.data(Qt::UserRole + 20).toString());
    m_carSeriesModel->removeRowData(index.row());
    resizeCarSeriesTable();
    updateContentHeight();
}

// Both the table and the list must be emptied: clearing the table alone would leave the old series
// to be sent with the form.
void CCompleteAccountWnd::on_delItem_allcarserises()
{
    m_carSeriesModel->clearRowDatas();
    m_selectedSeries.clear();
    resizeCarSeriesTable();
    updateContentHeight();
}

// ---- Licence and shop photos -------------------------------------------------

void CCompleteAccountWnd::on_uploading()
{
    // The same button uploads and removes. While it shows a picture, a press only forgets the key
    // and resets the button; choosing another licence takes a second press. The height is taken
    // again because the button may change size.
    if (pushButtonGetLicense->pictureState() == CPushButtonLicense::Picture) {
        m_licenceKey.clear();
        pushButtonGetLicense->resetPicture();
        frameLicense->setFixedHeight(pushButtonGetLicense->height());
        updateContentHeight();
        return;
    }
    const QString file = fileChooser()(this, QStringLiteral("营业执照"), QString::fromUtf8(kPictureFilter));
    const QFileInfo info(file);
    // A cancelled dialog gives an empty path. A missing or empty file is ignored in the same way,
    // and the form keeps its state.
    if (file.isEmpty() || !info.isFile() || info.size() == 0)
        return;
    HVFileInfo upload;
    upload.setFile(file);
    // The key must be stored before the task is added, because OnUploadImgFinished recognises the
    // licence by comparing the task's url with it. The button stays disabled until then, so only
    // one licence upload can be pending and one member is enough.
    m_licenceKey = organPictureKey(organId(), info.suffix());
    upload.url = m_licenceKey;
    HVOssInterface::GetInstance()->AddTask(upload, TaskUpload, TaskPriorNormal);
    pushButtonGetLicense->setButtonText(QStringLiteral("正在上传…"));
    pushButtonGetLicense->setButtonEnabled(false);
    updateContentHeight();
}

void CCompleteAccountWnd::on_uploadingshopphoto()
{
    const QString file = fileChooser()(this, QStringLiteral("门店照片"), QString::fromUtf8(kPictureFilter));
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile() || info.size() == 0)
        return;
    HVFileInfo upload;
    upload.setFile(file);
    upload.url = organPictureKey(organId(), info.suffix());
    // Keys are appended in the order of upload. on_delshopphoto applies one index both to this
    // list and to the photo frame, so the two must keep the same order.
    m_shopPhotoKeys.append(upload.url);
    HVOssInterface::GetInstance()->AddTask(upload, TaskUpload, TaskPriorNormal);
    pushButtonShopPhoto->setUploadButton(false, QStringLiteral("正在上传…"));
}

// Receives the results of both kinds of upload and tells them apart by key: first the licence,
// then the shop photos. A url that matches neither is ignored, for example one whose key was
// dropped in the meantime. Only the result 200 counts as success.
void CCompleteAccountWnd::OnUploadImgFinished(const HVFileInfo& file, uint ret)
{
    if (!m_licenceKey.isEmpty() && file.url == m_licenceKey) {
        pushButtonGetLicense->setButtonText(QStringLiteral("上传"));
        pushButtonGetLicense->setButtonEnabled(true);
        if (ret != 200) {
            // Nothing was stored: no key is sent and the organisation is not
            // certified by a licence that does not exist.
            m_licenceKey.clear();
            warn(QStringLiteral("上传文件"), QStringLiteral("上传营业执照失败！"));
            return;
        }
        // Puts a copy of the picture at the local picture path and shows that copy. QFile::copy
        // does not overwrite, so an existing file is removed first. If the path is empty or ends
        // in a slash, or if removing or copying fails, the file the user picked is shown instead;
        // the upload itself still counts.
        QString local = CFriendsImpl::instance()->getLocalImagePath(CFriendsImpl::OrganPicture, organId(), file.url);
        if (local.isEmpty() || local.endsWith(QLatin1Char('/'))
            || (QFileInfo::exists(local) && !QFile::remove(local)) || !QFile::copy(file.local_path, local))
            local = file.local_path;
        pushButtonGetLicense->setPicture(local);
        // The picture can change the button's height, so the frame is adjusted first and the total
        // after it.
        frameLicense->setFixedHeight(pushButtonGetLicense->height());
        updateContentHeight();
        return;
    }
    const int at = m_shopPhotoKeys.indexOf(file.url);
    if (at < 0)
        return;
    if (ret == 200) {
        pushButtonShopPhoto->onUploadFinished(true, file.local_path);
    } else {
        // A failed photo loses its key, so checkInput does not list a picture that was not stored.
        // The indexes of the remaining keys close up.
        m_shopPhotoKeys.removeAt(at);
        warn(QStringLiteral("上传文件"), QStringLiteral("上传门店照片失败！"));
        pushButtonShopPhoto->onUploadFinished(false, file.local_path);
    }
    updateContentHeight();
}

// The key is removed only if the index lies inside the list, while the frame receives the index in
// either case. The layout height is not touched here; on_frameHeight deals with it when the frame
// signals a new height.
void CCompleteAccountWnd::on_delshopphoto(int index)
{
    if (index >= 0 && index < m_shopPhotoKeys.size())
        m_shopPhotoKeys.removeAt(index);
    pushButtonShopPhoto->deletePhoto(true, index);
}

void CCompleteAccountWnd::on_frameHeight(int nHeight)
{
    frameShopPhoto->setFixedHeight(nHeight);
    updateContentHeight();
}

// ---- Heights ---------------------------------------------------------------------

void CCompleteAccountWnd::resizeCategoryTable()
{
    // One extra row of 35 pixels is counted for the header strip. Three categories give a table of
    // 140 and a frame of 180: the additional 40 are the 30 pixel caption row above the table and
    // the gap of 10.
    const int rows = m_categoryModel->rowCount();
    for (int r = 0; r < rows; ++r)
        tableViewVariety->setRowHeight(r, 35);
    tableViewVariety->setFixedHeight((rows + 1) * 35);
    frameVariety->setFixedHeight(tableViewVariety->height() + 40);
}

void CCompleteAccountWnd::resizeCarSeriesTable()
{
    // Same sum as for the categories: with no series the table is 35 high and its frame 75.
    const int rows = m_carSeriesModel->rowCount();
    for (int r = 0; r < rows; ++r)
        tableViewCarSerises->setRowHeight(r, 35);
    tableViewCarSerises->setFixedHeight((rows + 1) * 35);
    frameCarSerises->setFixedHeight(tableViewCarSerises->height() + 40);
}

// Adds up the frames and fixes the content height, with 640 as the minimum. The main frame's 280,
// 10 for a hidden category frame, 90, 30 and 70 for the lower frames and the final 30 make 510, so
// licence and shop photos can take 130 before the content grows. An empty but shown category frame
// counts 95 instead of 10.
void CCompleteAccountWnd::updateContentHeight()
{
    int height = frameMainInfo->height();
    // isHidden reports whether the frame itself was hidden. isVisible would also be false for a
    // shown frame while the window is not on screen yet, and the sum would come out too small.
    height += frameVariety->isHidden() ? 10 : frameVariety->height() + 20;
    if (!frameCarSerises->isHidden())
        height += frameCarSerises->height() + 10;
    height += frameYes->height() + framememberid->height() + frameIntroduce->height() + frameShopPhoto->height()
        + frameLicense->height() + 30;
    scrollArea->widget()->setFixedHeight(std::max(height, 640));
}

// Needs both models. Qt holds back the resize event of a window that is not shown yet, so the
// first one arrives after the constructor has created them.
void CCompleteAccountWnd::resizeEvent(QResizeEvent* event)
{
    resizeCategoryTable();
    resizeCarSeriesTable();
    updateContentHeight();
    CTKSDialogTemplate::resizeEvent(event);
}

bool CCompleteAccountWnd::eventFilter(QObject* watched, QEvent* event)
{
    return CHVDialogBase::eventFilter(watched, event);
}

// Any answer other than Yes, including closing the question itself, ignores the event and keeps
// the window open. The base class handles the event only after Yes.
void CCompleteAccountWnd::closeEvent(QCloseEvent* event)
{
    if (CHVMessageBox::question(this, kTitle, QStringLiteral("关闭窗口将导致应用程序退出，是否确认关闭？"),
            CHVMessageBox::Yes | CHVMessageBox::Cancel, CHVMessageBox::NoButton, true, false, nullptr)
        != CHVMessageBox::Yes) {
        event->ignore();
        return;
    }
    CTKSDialogTemplate::closeEvent(event);
}

// ---- Check and save ----------------------------------------------------------

bool CCompleteAccountWnd::checkInput()
{
    // Values are written to m_organInfo while they are checked, and the first bad one stops the
    // run with a message. After a return of false the structure may be half filled and must not be
    // sent; the next run sets every field again on its way through.
    m_organInfo.organName = lineEditCompanyName->text();
    // The size counts UTF-16 units, and each Chinese character the validator admits is one unit,
    // so it counts like a letter. Five characters are refused, 6 and 20 pass.
    if (m_organInfo.organName.size() < 6 || m_organInfo.organName.size() > 20) {
        warn(kTitle, QStringLiteral("请输入6～20位由汉字，字母或数字组成的企业名称！"));
        return false;
    }
    m_organInfo.organAbbr = lineEditAbbreviation->text();
    if (m_organInfo.organAbbr.size() < 2 || m_organInfo.organAbbr.size() > 6) {
        warn(kTitle, QStringLiteral("请输入2～6位由汉字，字母或数字组成的企业简称！"));
        return false;
    }
    m_organInfo.address = textEditAddress->toPlainText();
    m_organInfo.telephone = lineEditContactsWay->text();
    if (m_organInfo.telephone.isEmpty()) {
        warn(kTitle, QStringLiteral("请输入联系方式！"));
        return false;
    }
    if (!isMobileNumber(m_organInfo.telephone)) {
        warn(kTitle, QStringLiteral("请输入正确的联系方式！"));
        return false;
    }
    int province = 0;
    int city = 0;
    int district = 0;
    areaWidget->getSelectedAreas(&province, &city, &district);
    if (province <= 0) {
        warn(kTitle, QStringLiteral("请选择省份"));
        return false;
    }
    m_organInfo.province = province;
    if (city <= 0) {
        warn(kTitle, QStringLiteral("请选择城市"));
        return false;
    }
    m_organInfo.city = city;
    if (district <= 0) {
        warn(kTitle, QStringLiteral("请选择区/县"));
        return false;
    }
    m_organInfo.district = district;
    m_organInfo.organTypes.clear();
    // Without a group or a checked button the id is -1. organTypes then stays empty, and neither
    // of the two lists is required.
    const int type = m_companyTypeGroup ? m_companyTypeGroup->checkedId() : -1;
    if (type > 0)
        m_organInfo.organTypes = QString::number(type);
    // Both lists are cleared first because the user may have changed the type. Series collected
    // under type 5 are not sent when type 6 is chosen in the end, yet they remain in
    // m_selectedSeries and are used again if the user switches back.
    m_organInfo.organVehicleList.clear();
    m_organInfo.organCategoryList.clear();
    if (type == 5) {
        m_organInfo.organVehicleList = m_selectedSeries;
        if (m_selectedSeries.isEmpty()) {
            warn(kTitle, QStringLiteral("请添加经营的车系"));
            return false;
        }
    } else if (type == 6) {
        getCurrentCategory(m_organInfo.organCategoryList);
        if (m_organInfo.organCategoryList.isEmpty()) {
            warn(kTitle, QStringLiteral("请选择主营品类"));
            return false;
        }
    }
    // Rebuilt from the keys on each check, so a second attempt after a refused save does not list
    // the pictures twice. Type 1 marks the licence and type 2 a shop photo.
    m_organInfo.organPhotoList.clear();
    const int organ = SessionData::getUserInfo().organID;
    // Only a licence that is stored (its upload finished) counts.
    const bool licence = !m_licenceKey.isEmpty() && pushButtonGetLicense->pictureState() == CPushButtonLicense::Picture;
    m_organInfo.isCertified = licence ? 1 : 0;
    if (licence) {
        OrganPhotoInfo photo;
        photo.organID = organ;
        photo.photoType = 1;
        photo.path = m_licenceKey;
        m_organInfo.organPhotoList.append(photo);
    }
    for (const QString& key : qAsConst(m_shopPhotoKeys)) {
        OrganPhotoInfo photo;
        photo.organID = organ;
        photo.photoType = 2;
        photo.path = key;
        m_organInfo.organPhotoList.append(photo);
    }
    m_organInfo.introduction = textEditIntroduce->toPlainText();
    return true;
}

// Checks the form and, if it passes, sends it. The reply goes to onCompleteOrganFinished, which
// finishes the work or lets the user try again.
void CCompleteAccountWnd::on_pushButtonYes_clicked()
{
    if (!checkInput())
        return;
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    // An empty text, "0" or anything that is not a number gives an id below 1. The id stored with
    // the current user is then used, provided there is such a user.
    if ((m_userId.isEmpty() || m_userId.toInt() < 1) && me)
        m_userId = me->getExtendParam(QStringLiteral("userId"), QStringLiteral("business")).toString();
    // The request works on copies, so it does not read members of the window that may change while
    // it runs.
    const QString userId = m_userId;
    const int organ = m_organId;
    const EditOrganInfo info = m_organInfo;
    // Prevents a second save while this one is running; onCompleteOrganFinished enables the button
    // again.
    pushButtonYes->setEnabled(false);
    BackgroundWorker::instance()->start(
        [userId, organ, info]() -> void* {
            auto* reply = new ApiResponse<LoginRespBody>;
            ApiService::instance()->completeOrganInfo(userId, organ, info, reply);
            return reply;
        },
        this, &CCompleteAccountWnd::onCompleteOrganFinished);
}

void CCompleteAccountWnd::onCompleteOrganFinished(void* response)
{
    std::unique_ptr<ApiResponse<LoginRespBody>> reply(static_cast<ApiResponse<LoginRespBody>*>(response));
    // Comes before every early return, so that a missing or refused reply does not leave the form
    // without a working button.
    pushButtonYes->setEnabled(true);
    if (!reply)
        return;
    if (!reply->isSuccess()) {
        warn(kTitle, reply->getReturnMsg());
        return;
    }
    IContextService* context = HVPlatform::instance()->getContextService();
    HVUser* me = context ? context->GetMySelf() : nullptr;
    // Without a current user nothing from the reply is stored and the window stays open, although
    // the server has accepted the data.
    if (!me) {
        qCritical().noquote() << QStringLiteral("初始化用户信息失败!");
        return;
    }
    const LoginRespBody& body = reply->body;
    const QString business = QStringLiteral("business");
    me->setExtendParam(QStringLiteral("accessToken"), body.accessToken, business);
    me->setExtendParam(QStringLiteral("imToken"), body.imToken, business);
    me->setStatus(true);
    me->setAvatarUrl(body.user.avatar);
    // The reply carries two ids. buID becomes the user's ID and is the one added to the
    // organisation below, while user.id goes into the extended parameter userId, which
    // on_pushButtonYes_clicked reads back.
    me->setID(body.user.buID);
    me->setPhone(body.user.bindPhone);
    me->setEmail(body.user.email);
    me->setGeo(QString::number(body.user.gender));
    me->setExtendParam(QStringLiteral("isBoss"), QString::number(body.user.isMain), business);
    me->setName(body.user.nickName);
    me->setExtendParam(QStringLiteral("userId"), body.user.id, business);
    me->setExtendParam(QStringLiteral("userWorkStatus"), body.user.workStatus, business);
    me->setExtendParam(QStringLiteral("userOfficePhone"), body.user.telephone, business);
    me->setExtendParam(QStringLiteral("userRemark"), body.user.remarks, business);
    me->setOrgId(QString::number(body.organ.id));
    me->setOrgName(body.organ.organName);
    me->setOrgsName(body.organ.organAbbr);
    me->setExtendParam(QStringLiteral("isZpay"), body.organEmployee.isZpay, business);
    me->setExtendParam(QStringLiteral("organPerfect"), body.organ.isPerfect, business);
    // The organisation is built completely, with its short name and this user as a member, before
    // it is handed to the context.
    HVOrganize organ;
    organ.setID(QString::number(body.organ.id));
    organ.setName(body.organ.organName);
    organ.setExtendParam(QStringLiteral("organAbbreviation"), body.organ.organAbbr, business);
    organ.addUser(body.user.buID);
    context->OnAddOrg(organ);
    // From here on organId can answer from the session data of the reply and no longer has to rely
    // on the id given to setAccountInfo.
    SessionData::setUserInfo(body.user);
    SessionData::setAccessToken(body.accessToken);
    warn(kTitle, QStringLiteral("企业信息已完善!"));
    m_saved = true;
    // Closes the dialog with the accepted result. It is reached only after the user, the
    // organisation and the session have been updated, so a caller that sees this result can rely
    // on them.
    accept();
}
