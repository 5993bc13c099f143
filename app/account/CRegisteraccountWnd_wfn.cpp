#include "CRegisteraccountWnd_wfn.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "CAreaWidget.h"
#include "CDelItemDelegate.h"
#include "CFriendsImpl.h"
#include "CHVMessageBox.h"
#include "CLineEdit.h"
#include "CMaincategoryCarSerises.h"
#include "CNoFocusDelegate.h"
#include "CPushButtonSelect.h"
#include "CStyleSheetStackedWidget.h"
#include "CTableView.h"
#include "CTextEdit.h"
#include "ComboBoxDelegate.h"
#include "ConfigBody.h"
#include "DesktopTools.h"
#include "EditProductCategory.h"
#include "FlowLayout.h"
#include "HVLoginInfo.h"
#include "HVOssInterface.h"
#include "HVUiHelper.h"
#include "ImgWidget.h"
#include "IndExtBody.h"
#include "IndustryBody.h"
#include "LocationCityBody.h"
#include "LoginRespBody.h"
#include "MakersBody.h"
#include "MobileNumber.h"
#include "OfflineOrganBody.h"
#include "OrganForm.h"
#include "OrganPictureKey.h"
#include "RegisterParam.h"
#include "RegisterSuccess.h"
#include "RegistrationOutcome.h"
#include "SeriesListBody.h"
#include "VerificationCodes.h"

#include <QApplication>
#include <QAbstractItemView>
#include <QButtonGroup>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QCompleter>
#include <QRegExpValidator>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <QtDebug>

namespace {

constexpr int kResendSeconds = 60;
// The organisation-name field's width: the widest field, and as far as the address boxes reach.
constexpr int kWideFieldWidth = 385;
const QString kTitle = QStringLiteral("帐号注册");
const QString kGetCode = QStringLiteral("获取验证码");

const char* const kCaptionStyle = ".QLabel{border:0px;background:transparent;font:14px;}";
const char* const kPrimaryButton
    = ".QPushButton{color:#ffffff;font:14px;background-color:#29a1f7;border:0px;border-radius:2px;}"
      ".QPushButton:hover{background-color:#4ab0fb;}.QPushButton:pressed{background-color:#2087d3;}"
      ".QPushButton:disabled{background-color:#c9d0d5;}";
const char* const kAddButton
    = ".QPushButton{background:#ffffff;border:1px solid #d3dce6;color:#222222;font:14px;}"
      ".QPushButton:hover,.QPushButton:pressed{background:#ECF5FF;border:1px solid #20a0ff;color:#20a0ff;}";
const char* const kTextEditStyle
    = "CTextEdit{background:#f9fafc;border:1px solid #d3dce6;font:14px;color:#222222;}"
      "CTextEdit:focus{background:#ffffff;border:1px solid #20a0ff;}"
      "CTextEdit:disabled{background:#f9fafc;border:0px;color:#999999;}"
      "QScrollBar:vertical{width:7px;background:transparent;}"
      "QScrollBar::handle:vertical{background:#dddddd;border-radius:3px;}";
const char* const kEditButton
    = ".QPushButton{color:#ffffff;font:14px;background-color:#29a1f7;border:0px;border-radius:2px;}"
      ".QPushButton:hover{background-color:#4ab0fb;}.QPushButton:pressed{background-color:#2087d3;}";
const char* const kPopupStyle
    = "QAbstractItemView{outline: 0;border: 1px solid #20a0ff;background-color: white;}"
      "QScrollBar:vertical{width:7px;background:#F6F7F9;border:0px;}"
      "QScrollBar::handle:vertical{background:rgba(100,100,100,20%);border-radius:3px;}"
      "QScrollBar::handle:vertical:hover{background:rgba(100,100,100,40%);}"
      "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"
      "QScrollBar::add-page:vertical,QScrollBar::sub-page:vertical{background:none;}";
// Upper- and lower-case extensions: files from cameras and phones carry either.
const char* const kPictureFilter = "图片(*.bmp *.jpg *.png *.jpeg *.BMP *.JPG *.PNG *.JPEG)";

CRegisteraccountWnd_wfn::FileChooser& fileChooser()
{
    static CRegisteraccountWnd_wfn::FileChooser chooser
        = [](QWidget* parent, const QString& title, const QString& filter) {
              return QFileDialog::getOpenFileName(parent, title, QString(), filter);
          };
    return chooser;
}

std::function<void()>& completeInfoDialog()
{
    static std::function<void()> run;
    return run;
}

QLabel* caption(QWidget* parent, const char* name, const QString& text)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setFixedSize(90, 30);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setTextFormat(Qt::RichText);
    label->setText(QStringLiteral("<span style=\"color:#999999;\">%1</span>").arg(text));
    label->setStyleSheet(QString::fromLatin1(kCaptionStyle));
    return label;
}

QString captionText(const QString& text)
{
    return QStringLiteral("<span style=\"color:#999999;\">%1</span>").arg(text);
}

QFrame* rowFrame(QWidget* parent, const char* name)
{
    auto* frame = new QFrame(parent);
    frame->setObjectName(QString::fromLatin1(name));
    return frame;
}

QHBoxLayout* row(QWidget* owner = nullptr)
{
    auto* layout = owner ? new QHBoxLayout(owner) : new QHBoxLayout;
    layout->setSpacing(5);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

} // namespace

CRegisteraccountWnd_wfn::CRegisteraccountWnd_wfn(QWidget* parent)
    : CTKSDialogTemplate(parent)
{
    setupUi();
    setFixedWidth(600);
    setMinimumHeight(815);
    setTitle(QStringLiteral("%1-注册").arg(QGuiApplication::applicationDisplayName()));
    init();
}

CRegisteraccountWnd_wfn::~CRegisteraccountWnd_wfn() = default;

void CRegisteraccountWnd_wfn::setFileChooser(FileChooser chooser)
{
    fileChooser() = std::move(chooser);
}

void CRegisteraccountWnd_wfn::setCompleteInfoDialog(std::function<void()> run)
{
    completeInfoDialog() = std::move(run);
}

void CRegisteraccountWnd_wfn::on_pushButtonCompleteInfo_clicked()
{
    if (completeInfoDialog())
        completeInfoDialog()();
}

void CRegisteraccountWnd_wfn::setupUi()
{
    QWidget* content = getParent();
    auto* rootLayout = new QVBoxLayout(content);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    rootLayout->setSpacing(0);
    stackedWidget = new CStyleSheetStackedWidget(content);
    stackedWidget->setObjectName(QStringLiteral("stackedWidget"));
    rootLayout->addWidget(stackedWidget);

    auto* page = new QWidget(stackedWidget);
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    pageLayout->setSpacing(0);
    stackedWidget->addWidget(page);

    auto* frame_2 = rowFrame(page, "frame_2");
    frame_2->setFixedHeight(80);
    auto* header = new QHBoxLayout(frame_2);
    header->setContentsMargins(0, 15, 0, 15);
    header->addStretch();
    labelTitle_2 = new QLabel(frame_2);
    labelTitle_2->setObjectName(QStringLiteral("labelTitle_2"));
    labelTitle_2->setFixedSize(190, 45);
    header->addWidget(labelTitle_2);
    header->addStretch();
    pageLayout->addWidget(frame_2);

    scrollArea = new QScrollArea(page);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setWidgetResizable(true);
    scrollArea->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{width:7px;background:#F6F7F9;border:0px;}"
        "QScrollBar::handle:vertical{background:rgba(100,100,100,20%);border-radius:3px;}"
        "QScrollBar::add-line:vertical,QScrollBar::sub-line:vertical{height:0px;}"));
    auto* frame_3 = rowFrame(scrollArea, "frame_3");
    auto* fields = new QVBoxLayout(frame_3);
    fields->setSpacing(5);
    fields->setContentsMargins(0, 0, 0, 0);
    scrollArea->setWidget(frame_3);
    pageLayout->addWidget(scrollArea, 1);

    labelOffline = new QLabel(QStringLiteral("您的手机号已登记在系统中，请核对信息："), frame_3);
    labelOffline->setObjectName(QStringLiteral("labelOffline"));
    labelOffline->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fields->addWidget(labelOffline);

    auto addRow = [&](QLabel* label, QWidget* field) {
        auto* layout = row();
        layout->addWidget(label);
        layout->addWidget(field, 1);
        fields->addLayout(layout);
    };

    label_5 = caption(frame_3, "label_5", QStringLiteral("手机号："));
    lineEditPhone = new VerifyInput(frame_3);
    lineEditPhone->setObjectName(QStringLiteral("lineEditPhone"));
    lineEditPhone->field()->setFocusPolicy(Qt::StrongFocus);
    addRow(label_5, lineEditPhone);

    label_6 = caption(frame_3, "label_6", QStringLiteral("短信验证码："));
    lineEditVerfycode = new CodeInput(frame_3);
    lineEditVerfycode->setObjectName(QStringLiteral("lineEditVerfycode"));
    addRow(label_6, lineEditVerfycode);

    frameIndustry = rowFrame(frame_3, "frameIndustry");
    label_13 = caption(frameIndustry, "label_13", QStringLiteral("行业类型："));
    comboIndustry = new Combo(frameIndustry);
    comboIndustry->setObjectName(QStringLiteral("comboIndustry"));
    comboIndustry->setFixedSize(240, 30);
    comboIndustry->setCursor(Qt::PointingHandCursor);
    comboIndustry->addItem(QStringLiteral("汽配行业"));
    {
        auto* layout = row(frameIndustry);
        layout->addWidget(label_13);
        layout->addWidget(comboIndustry);
        layout->addStretch();
    }
    fields->addWidget(frameIndustry);

    frameMode = rowFrame(frame_3, "frameMode");
    label_16 = caption(frameMode, "label_16", QStringLiteral("用户类型："));
    comboMode = new Combo(frameMode);
    comboMode->setObjectName(QStringLiteral("comboMode"));
    comboMode->setFixedSize(240, 30);
    comboMode->addItem(QStringLiteral("企业"));
    comboMode->addItem(QStringLiteral("个人"));
    comboMode->setCurrentIndex(0);
    {
        auto* layout = row(frameMode);
        layout->addWidget(label_16);
        layout->addWidget(comboMode);
        layout->addStretch();
    }
    fields->addWidget(frameMode);

    label_4 = caption(frame_3, "label_4", QStringLiteral("企业名称："));
    lineEditCompanyName = new VerifyInput(frame_3);
    lineEditCompanyName->setObjectName(QStringLiteral("lineEditCompanyName"));
    lineEditCompanyName->setMinimumWidth(kWideFieldWidth);
    addRow(label_4, lineEditCompanyName);

    label_8 = caption(frame_3, "label_8", QStringLiteral("企业简称："));
    lineEditOrganAbbr = new VerifyInput(frame_3);
    lineEditOrganAbbr->setObjectName(QStringLiteral("lineEditOrganAbbr"));
    addRow(label_8, lineEditOrganAbbr);

    label_10 = caption(frame_3, "label_10", QStringLiteral("老板姓名："));
    lineEditCompanyName_2 = new VerifyInput(frame_3);
    lineEditCompanyName_2->setObjectName(QStringLiteral("lineEditCompanyName_2"));
    addRow(label_10, lineEditCompanyName_2);

    label_7 = caption(frame_3, "label_7", QStringLiteral("设置密码："));
    lineEditPassword = new PasswordInput(frame_3);
    lineEditPassword->setObjectName(QStringLiteral("lineEditPassword"));
    addRow(label_7, lineEditPassword);

    label_11 = caption(frame_3, "label_11", QStringLiteral("地址："));
    areaWidget = new CAreaWidget(frame_3);
    areaWidget->setObjectName(QStringLiteral("areaWidget"));
    // Stretched to the row's end, the district box touched the window's edge.
    areaWidget->setFixedWidth(kWideFieldWidth);
    {
        auto* layout = row();
        layout->addWidget(label_11);
        layout->addWidget(areaWidget, 1, Qt::AlignLeft);
        fields->addLayout(layout);
    }

    frameAddrDetail = rowFrame(frame_3, "frameAddrDetail");
    label_12 = caption(frameAddrDetail, "label_12", QStringLiteral("详细地址："));
    textEditAddress = new CTextEdit(frameAddrDetail);
    textEditAddress->setObjectName(QStringLiteral("textEditAddress"));
    textEditAddress->setMaximumHeight(70);
    {
        auto* layout = row(frameAddrDetail);
        layout->addWidget(label_12, 0, Qt::AlignTop);
        layout->addWidget(textEditAddress, 1);
    }
    fields->addWidget(frameAddrDetail);

    frameCompanyType = rowFrame(frame_3, "frameCompanyType");
    label_14 = caption(frameCompanyType, "label_14", QStringLiteral("企业角色："));
    frameOrganRole = rowFrame(frameCompanyType, "frameOrganRole");
    frameOrganRole->setMaximumHeight(70);
    {
        auto* layout = row(frameCompanyType);
        layout->addWidget(label_14, 0, Qt::AlignTop);
        layout->addWidget(frameOrganRole, 1);
    }
    fields->addWidget(frameCompanyType);

    frameOrganType = rowFrame(frame_3, "frameOrganType");
    labeloOrganType = caption(frameOrganType, "labeloOrganType", QString());
    lineEditOrganType = new CLineEdit(frameOrganType);
    lineEditOrganType->setObjectName(QStringLiteral("lineEditOrganType"));
    lineEditOrganType->setFixedHeight(30);
    {
        auto* layout = row(frameOrganType);
        layout->addWidget(labeloOrganType);
        layout->addWidget(lineEditOrganType, 1);
    }
    fields->addWidget(frameOrganType);

    auto* roleTypeRow = rowFrame(frame_3, "frameRoleTypeRow");
    labelRoleType = caption(roleTypeRow, "labelRoleType", QStringLiteral("角色类型："));
    frameRoleType = rowFrame(roleTypeRow, "frameRoleType");
    {
        auto* layout = row(roleTypeRow);
        layout->addWidget(labelRoleType, 0, Qt::AlignTop);
        layout->addWidget(frameRoleType, 1);
    }
    fields->addWidget(roleTypeRow);

    frameRoleTypeExplain = rowFrame(frame_3, "frameRoleTypeExplain");
    frameRoleTypeExplain->setMaximumHeight(90);
    labeloOrganTypeSpace = caption(frameRoleTypeExplain, "labeloOrganTypeSpace", QString());
    labelRoleTypeExplain = new QLabel(frameRoleTypeExplain);
    labelRoleTypeExplain->setObjectName(QStringLiteral("labelRoleTypeExplain"));
    labelRoleTypeExplain->setWordWrap(true);
    labelRoleTypeExplain->setTextFormat(Qt::PlainText);
    {
        auto* layout = row(frameRoleTypeExplain);
        layout->addWidget(labeloOrganTypeSpace);
        layout->addWidget(labelRoleTypeExplain, 1);
    }
    fields->addWidget(frameRoleTypeExplain);

    frameOffline = rowFrame(frame_3, "frameOffline");
    auto* offline = new QVBoxLayout(frameOffline);
    offline->setContentsMargins(0, 0, 0, 0);
    offline->setSpacing(5);
    frameCarSerises = rowFrame(frameOffline, "frameCarSerises");
    {
        auto* grid = new QGridLayout(frameCarSerises);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(10);
        labelCarSerises = caption(frameCarSerises, "labelCarSerises", QStringLiteral("主营车系："));
        comboBoxFactory = new Combo(frameCarSerises);
        comboBoxFactory->setObjectName(QStringLiteral("comboBoxFactory"));
        comboBoxCarSerises = new Combo(frameCarSerises);
        comboBoxCarSerises->setObjectName(QStringLiteral("comboBoxCarSerises"));
        for (Combo* box : { comboBoxFactory, comboBoxCarSerises }) {
            box->setMinimumSize(200, 30);
            box->setCursor(Qt::PointingHandCursor);
        }
        tableViewCarSerises = new CTableView(frameCarSerises);
        tableViewCarSerises->setObjectName(QStringLiteral("tableViewCarSerises"));
        tableViewCarSerises->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        tableViewCarSerises->setSelectionMode(QAbstractItemView::NoSelection);
        tableViewCarSerises->setEditTriggers(QAbstractItemView::NoEditTriggers);
        tableViewCarSerises->setStyleSheet(QStringLiteral(
            "QTreeView{background:#ffffff;font:14px;color:#222222;border:1px solid #d3dce6;}"
            "QTreeView::item{border-right:1px solid #d3dce6;border-bottom:1px solid #d3dce6;}"));
        grid->addWidget(labelCarSerises, 0, 0);
        grid->addWidget(comboBoxFactory, 0, 1);
        grid->addWidget(comboBoxCarSerises, 0, 2);
        grid->setColumnStretch(3, 1);
        grid->addWidget(tableViewCarSerises, 1, 1, 1, 3);
    }
    offline->addWidget(frameCarSerises);
    auto* categoryRow = row();
    label_15 = caption(frameOffline, "label_15", QStringLiteral("主营品类："));
    frameCategory = rowFrame(frameOffline, "frameCategory");
    categoryRow->addWidget(label_15, 0, Qt::AlignTop);
    categoryRow->addWidget(frameCategory, 1);
    offline->addLayout(categoryRow);
    auto* cityRow = row();
    label_17 = caption(frameOffline, "label_17", QStringLiteral("所属汽配城："));
    comboLocalCity = new Combo(frameOffline);
    comboLocalCity->setObjectName(QStringLiteral("comboLocalCity"));
    comboLocalCity->setFixedSize(240, 30);
    comboLocalCity->setCursor(Qt::PointingHandCursor);
    cityRow->addWidget(label_17);
    cityRow->addWidget(comboLocalCity);
    cityRow->addStretch();
    offline->addLayout(cityRow);
    fields->addWidget(frameOffline);

    frameImage = rowFrame(frame_3, "frameImage");
    {
        auto* grid = new QGridLayout(frameImage);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setSpacing(5);
        label_20 = caption(frameImage, "label_20", QStringLiteral("营业执照："));
        imgLicense = new ImgWidget(frameImage);
        imgLicense->setObjectName(QStringLiteral("imgLicense"));
        pushButtonAddLicense = new QPushButton(QStringLiteral("新增"), frameImage);
        pushButtonAddLicense->setObjectName(QStringLiteral("pushButtonAddLicense"));
        label_21 = new QLabel(QStringLiteral("（必填）"), frameImage);
        label_21->setObjectName(QStringLiteral("label_21"));
        label_18 = caption(frameImage, "label_18", QStringLiteral("门店照片："));
        imgWidget01 = new ImgWidget(frameImage);
        imgWidget01->setObjectName(QStringLiteral("imgWidget01"));
        imgWidget02 = new ImgWidget(frameImage);
        imgWidget02->setObjectName(QStringLiteral("imgWidget02"));
        imgWidget03 = new ImgWidget(frameImage);
        imgWidget03->setObjectName(QStringLiteral("imgWidget03"));
        pushButtonAddImg = new QPushButton(QStringLiteral("新增"), frameImage);
        pushButtonAddImg->setObjectName(QStringLiteral("pushButtonAddImg"));
        for (QPushButton* button : { pushButtonAddLicense, pushButtonAddImg }) {
            button->setFixedSize(80, 30);
            button->setFocusPolicy(Qt::NoFocus);
            button->setCursor(Qt::PointingHandCursor);
            button->setStyleSheet(QString::fromLatin1(kAddButton));
        }
        auto* licenceRow = row();
        licenceRow->addWidget(imgLicense);
        licenceRow->addWidget(pushButtonAddLicense);
        licenceRow->addWidget(label_21);
        licenceRow->addStretch();
        auto* shopRow = row();
        for (ImgWidget* image : { imgWidget01, imgWidget02, imgWidget03 })
            shopRow->addWidget(image);
        shopRow->addWidget(pushButtonAddImg);
        shopRow->addStretch();
        grid->addWidget(label_20, 0, 0, Qt::AlignTop);
        grid->addLayout(licenceRow, 0, 1);
        grid->addWidget(label_18, 1, 0, Qt::AlignTop);
        grid->addLayout(shopRow, 1, 1);
    }
    fields->addWidget(frameImage);

    label_9 = caption(frame_3, "label_9", QStringLiteral("邀请码："));
    lineEditInvitecode = new VerifyInput(frame_3);
    lineEditInvitecode->setObjectName(QStringLiteral("lineEditInvitecode"));
    addRow(label_9, lineEditInvitecode);
    fields->addStretch();

    auto* frame_5 = rowFrame(page, "frame_5");
    frame_5->setFixedHeight(40);
    {
        auto* layout = new QHBoxLayout(frame_5);
        layout->setContentsMargins(0, 10, 0, 20);
        layout->addStretch();
        pushButtonRegister = new QPushButton(QStringLiteral("保存"), frame_5);
        pushButtonRegister->setObjectName(QStringLiteral("pushButtonRegister"));
        pushButtonRegister->setFixedSize(200, 30);
        pushButtonRegister->setCursor(Qt::PointingHandCursor);
        pushButtonRegister->setStyleSheet(QString::fromLatin1(kPrimaryButton));
        pushButtonRegister->setAutoDefault(true);
        pushButtonRegister->setDefault(true);
        layout->addWidget(pushButtonRegister);
        layout->addStretch();
    }
    pageLayout->addWidget(frame_5);

    auto* frame_4 = rowFrame(page, "frame_4");
    frame_4->setFixedHeight(100);
    {
        auto* grid = new QGridLayout(frame_4);
        grid->setVerticalSpacing(10);
        grid->setContentsMargins(0, 0, 0, 15);
        auto* service = new QLabel(frame_4);
        service->setTextFormat(Qt::RichText);
        service->setText(QStringLiteral("<span style=\"font-size:12px;color:#999999;\">有任何问题请联系客服 </span>"
                                        "<span style=\"font-size:12px;color:#20a0ff;\">%1</span>")
                             .arg(QStringLiteral("400-000-0000")));
        auto* hours = new QLabel(QStringLiteral("工作时间：周一至周五 9:00-19:00 法定节假日除外"), frame_4);
        auto* weekend = new QLabel(QStringLiteral("周六至周日 9:00-18:00"), frame_4);
        for (QLabel* label : { hours, weekend })
            label->setStyleSheet(QStringLiteral(".QLabel{font-size:12px;color:#999999;}"));
        grid->addWidget(service, 0, 0, Qt::AlignHCenter);
        grid->addWidget(hours, 1, 0, Qt::AlignHCenter);
        grid->addWidget(weekend, 2, 0, Qt::AlignHCenter);
    }
    pageLayout->addWidget(frame_4);

    QWidget::setTabOrder(lineEditPhone->field(), lineEditVerfycode->field());
    QWidget::setTabOrder(lineEditVerfycode->field(), lineEditCompanyName->field());
    QWidget::setTabOrder(lineEditCompanyName->field(), lineEditOrganAbbr->field());
    QWidget::setTabOrder(lineEditOrganAbbr->field(), lineEditCompanyName_2->field());
    QWidget::setTabOrder(lineEditCompanyName_2->field(), lineEditPassword->field());
    QWidget::setTabOrder(lineEditPassword->field(), lineEditInvitecode->field());
    QWidget::setTabOrder(lineEditInvitecode->field(), pushButtonRegister);

    connect(pushButtonRegister, &QPushButton::clicked, this, &CRegisteraccountWnd_wfn::on_pushButtonRegister_clicked);

    // The success page; the window never turns to it.
    auto* success = new QWidget(stackedWidget);
    success->setObjectName(QStringLiteral("pageSuccess"));
    auto* successLayout = new QVBoxLayout(success);
    successLayout->setSpacing(15);
    successLayout->addStretch(1);
    auto* successRow = row();
    successRow->addStretch(1);
    auto* successIcon = new QLabel(success);
    successIcon->setObjectName(QStringLiteral("labelSuccessIcon"));
    successIcon->setFixedSize(35, 35);
    successIcon->setScaledContents(true);
    successIcon->setPixmap(QPixmap(QStringLiteral(":/Resources/success.png")));
    successRow->addWidget(successIcon);
    auto* successText = new QLabel(QStringLiteral("恭喜您注册成功！"), success);
    successText->setObjectName(QStringLiteral("labelSuccess"));
    successText->setStyleSheet(QStringLiteral(".QLabel{border:0px;background:transparent;font:20px;color:#222222;}"));
    successRow->addWidget(successText);
    successRow->addStretch(1);
    successLayout->addLayout(successRow);
    auto* successHint = new QLabel(QStringLiteral("完善企业信息后才能使用更多功能"), success);
    successHint->setObjectName(QStringLiteral("labelSuccessHint"));
    successHint->setAlignment(Qt::AlignCenter);
    successHint->setStyleSheet(QString::fromLatin1(kCaptionStyle));
    successLayout->addWidget(successHint);
    pushButtonCompleteInfo = new QPushButton(QStringLiteral("立即完善"), success);
    pushButtonCompleteInfo->setObjectName(QStringLiteral("pushButtonCompleteInfo"));
    pushButtonCompleteInfo->setFixedSize(200, 30);
    pushButtonCompleteInfo->setCursor(Qt::PointingHandCursor);
    pushButtonCompleteInfo->setStyleSheet(QString::fromLatin1(kPrimaryButton));
    successLayout->addWidget(pushButtonCompleteInfo, 0, Qt::AlignHCenter);
    successLayout->addStretch(2);
    stackedWidget->addWidget(success);
    connect(pushButtonCompleteInfo, &QPushButton::clicked, this,
        &CRegisteraccountWnd_wfn::on_pushButtonCompleteInfo_clicked);
}

void CRegisteraccountWnd_wfn::init()
{
    stackedWidget->setStyleSheet(QStringLiteral(".QStackedWidget{border:0px;background-color:#ffffff;}"));
    stackedWidget->setCurrentIndex(0);
    pushButtonRegister->setAutoDefault(true);

    for (QWidget* widget : std::initializer_list<QWidget*> { frameOffline, labelOffline, label_8, lineEditOrganAbbr,
             frameMode, frameIndustry, frameAddrDetail, lineEditOrganType, frameOrganType, frameRoleTypeExplain })
        widget->hide();

    lineEditPhone->field()->setPlaceholderText(QStringLiteral("必填"));
    lineEditCompanyName->field()->setPlaceholderText(QStringLiteral("必填；限6～20位数字、字母、汉字"));
    lineEditCompanyName_2->field()->setPlaceholderText(QStringLiteral("必填；限2～20位数字、字母、汉字"));
    lineEditVerfycode->field()->setPlaceholderText(QStringLiteral("必填"));
    lineEditPassword->field()->setPlaceholderText(QStringLiteral("必填；限6～20位数字、字母"));
    lineEditOrganAbbr->field()->setPlaceholderText(QStringLiteral("必填；限2～6位数字、字母、汉字"));
    lineEditInvitecode->field()->setPlaceholderText(QStringLiteral("选填"));
    lineEditOrganType->setPlaceholderText(QStringLiteral("必填，输入企业角色"));

    auto validator = [](CLineEdit* field, const QString& pattern) {
        field->setValidator(new QRegExpValidator(QRegExp(pattern), field));
    };
    validator(lineEditPhone->field(), QStringLiteral("^[0-9]{11}$"));
    validator(lineEditCompanyName->field(), QStringLiteral("^[\u4e00-\u9fa5_a-zA-Z0-9]{20}$"));
    validator(lineEditCompanyName_2->field(), QStringLiteral("^[\u4e00-\u9fa5_a-zA-Z0-9]{20}$"));
    validator(lineEditPassword->field(), QStringLiteral("[0-9A-Za-z]{6,20}$"));
    validator(lineEditOrganAbbr->field(), QStringLiteral("^[\u4e00-\u9fa5_a-zA-Z0-9]{6}$"));

    lineEditVerfycode->button()->setText(kGetCode);
    connect(lineEditVerfycode->button(), &QPushButton::clicked, this,
        &CRegisteraccountWnd_wfn::on_pushButtonGetVerify_clicked);
    connect(lineEditPhone->field(), &QLineEdit::editingFinished, this, &CRegisteraccountWnd_wfn::onVerifyAccount);
    connect(
        lineEditCompanyName->field(), &QLineEdit::editingFinished, this, &CRegisteraccountWnd_wfn::onVerifyAccount);

    for (ImgWidget* image : { imgLicense, imgWidget01, imgWidget02, imgWidget03 }) {
        connect(image, &ImgWidget::sgImgWidgetClicked, this, &CRegisteraccountWnd_wfn::openImage);
        connect(image, &ImgWidget::sgImgWidgetClose, this, &CRegisteraccountWnd_wfn::onUpdateImage);
    }
    connect(areaWidget, &CAreaWidget::sgAreaChange, this, &CRegisteraccountWnd_wfn::OnUpdateLocalCity);
    connect(pushButtonAddImg, &QPushButton::clicked, this, &CRegisteraccountWnd_wfn::onAddImageClicked);
    connect(pushButtonAddLicense, &QPushButton::clicked, this, &CRegisteraccountWnd_wfn::onAddImageClicked);

    textEditAddress->setStyleSheet(QString::fromLatin1(kTextEditStyle));
    textEditAddress->setMaxLength(128);

    organRoleLayout = new FlowLayout(frameOrganRole, 0, 5, 5);
    roleTypeLayout = new FlowLayout(frameRoleType, 0, 5, 5);
    categoryLayout = new FlowLayout(frameCategory, 0, 5, 5);
    organRoleGroup = new QButtonGroup(this);
    organRoleGroup->setExclusive(true);
    roleTypeGroup = new QButtonGroup(this);
    roleTypeGroup->setExclusive(true);
    categoryGroup = new QButtonGroup(this);
    categoryGroup->setExclusive(false);
    connect(organRoleGroup, &QButtonGroup::idClicked, this,
        &CRegisteraccountWnd_wfn::onOrganRoleChange);
    connect(roleTypeGroup, &QButtonGroup::idClicked, this,
        &CRegisteraccountWnd_wfn::onRoleTypeChange);

    // Makers and series: editable boxes that complete on any part of a name.
    // A typed name that is no entry is never added to the box.
    for (Combo* box : { comboBoxFactory, comboBoxCarSerises }) {
        box->setEditable(true);
        box->setInsertPolicy(QComboBox::NoInsert);
        auto* completer = new QCompleter(box->model(), this);
        completer->setFilterMode(Qt::MatchContains);
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setCompletionMode(QCompleter::PopupCompletion);
        completer->popup()->setStyleSheet(QString::fromLatin1(kPopupStyle));
        completer->popup()->setItemDelegate(new ComboBoxDelegate(completer->popup()));
        box->setCompleter(completer);
    }
    connect(comboMode, qOverload<int>(&QComboBox::currentIndexChanged), this, &CRegisteraccountWnd_wfn::on_ModeChange);
    connect(comboBoxFactory, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &CRegisteraccountWnd_wfn::OnFactoryChange);
    connect(comboBoxCarSerises, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &CRegisteraccountWnd_wfn::OnSaveCarSerises);
    connect(comboIndustry, qOverload<int>(&QComboBox::currentIndexChanged), this,
        &CRegisteraccountWnd_wfn::onIndustryChange);

    tableViewCarSerises->setColumnWidths({ 50, 30, -1, -1 });
    carSeriesModel = new CMaincategoryCarSerises(tableViewCarSerises);
    tableViewCarSerises->setModel(carSeriesModel);
    tableViewCarSerises->setItemDelegate(new CNoFocusDelegate(this));
    auto* deleteDelegate = new CDelItemDelegate(tableViewCarSerises);
    deleteDelegate->m_nLeftMargin = 15;
    deleteDelegate->m_nTopMargin = 7;
    deleteDelegate->m_nRightMargin = -15;
    deleteDelegate->m_nBottomMargin = -8;
    tableViewCarSerises->setItemDelegateForColumn(0, deleteDelegate);
    connect(deleteDelegate, &CDelItemDelegate::sg_button_clicked, this,
        [this](const QModelIndex& index, int) { onDelItemCarserises(index); });
    pushButtonDelAll = new QPushButton(QStringLiteral("全删"), tableViewCarSerises);
    pushButtonDelAll->setObjectName(QStringLiteral("pushButtonDelAll"));
    pushButtonDelAll->setGeometry(1, 1, 48, 33);
    pushButtonDelAll->setCursor(Qt::PointingHandCursor);
    pushButtonDelAll->setStyleSheet(QStringLiteral(
        ".QPushButton{border:0px solid #d3dce6; background-color:#eef1f6; color:#222222;font:14px;}"
        ".QPushButton:hover{background-color:#ff4948;color:#ffffff;}"));
    connect(pushButtonDelAll, &QPushButton::clicked, this, &CRegisteraccountWnd_wfn::onDelItemAllcarserises);
    resizeCarSeriesTable();

    QString logo = QCoreApplication::applicationDirPath();
    if (!logo.endsWith(QLatin1Char('/')))
        logo += QLatin1Char('/');
    logo += QStringLiteral("Resources/logo.png");
    const QImage image(logo);
    if (!image.isNull())
        labelTitle_2->setPixmap(QPixmap::fromImage(GetRoundedRectImage(image, 191, 45, 2, 2)));

    label_15->hide();
    frameCategory->hide();
    frameCarSerises->hide();

    // Pictures can be uploaded once the storage settings have arrived.
    pushButtonAddLicense->setEnabled(false);
    pushButtonAddImg->setEnabled(false);

    BackgroundWorker::instance()->start(
        []() -> void* {
            auto* reply = new ApiResponse<IndExtBody>;
            ApiService::instance()->getIndustryList(reply);
            return reply;
        },
        this, &CRegisteraccountWnd_wfn::onGetIndustryListFinished);
    loadAppConfig();
}

void CRegisteraccountWnd_wfn::loadAppConfig()
{
    startAppConfigRequest(this, &CRegisteraccountWnd_wfn::onAppConfigFinished);
}

void CRegisteraccountWnd_wfn::onAppConfigFinished(void* response)
{
    const std::optional<ConfigBody> config = takeAppConfig(response);
    if (!config)
        return;
    initStorage(config->oss);
    HVOssInterface* storage = HVOssInterface::GetInstance();
    storage->RegisterEvent(this, "1OnDownloadedImageFinished(const HVFileInfo&, uint)", RegDownloadFinished);
    storage->RegisterEvent(this, "1OnUploadedImageFinished(const HVFileInfo&, uint)", RegUploadFinished);
    pushButtonAddLicense->setEnabled(true);
    pushButtonAddImg->setEnabled(true);
    requestCompanyTypes();
    setLabelWidths();
}

QString CRegisteraccountWnd_wfn::abbreviationOf(const QString& organName)
{
    for (const QString& trade : { QStringLiteral("汽修"), QStringLiteral("修理厂") }) {
        const int at = organName.lastIndexOf(trade);
        if (at < 0)
            continue;
        const int from = at < 2 ? 0 : at - 2;
        return organName.mid(from, at - from) + trade;
    }
    return organName.right(6);
}

void CRegisteraccountWnd_wfn::showCompleteInfo(const QString& phone, const QString& code, const QString& id)
{
    setTitle(QStringLiteral("完善企业信息"));
    completeMode = true;
    vcode = code;
    verId = id;
    if (!phone.isEmpty()) {
        lineEditPhone->field()->setText(phone);
        for (QWidget* widget : std::initializer_list<QWidget*> { label_5, lineEditPhone, label_6, lineEditVerfycode })
            widget->hide();
    }
    requestOfflineOrgan(phone, QString());
}

void CRegisteraccountWnd_wfn::fillLoginInfo(HVLoginInfo* info) const
{
    if (!info)
        return;
    info->setID(lineEditPhone->text());
    info->setName(lineEditCompanyName_2->text());
    info->setPassword(lineEditPassword->text());
}

void CRegisteraccountWnd_wfn::stopCountdown()
{
    if (!resendTimer)
        return;
    resendTimer->stop();
    lineEditVerfycode->button()->setEnabled(true);
    lineEditVerfycode->button()->setText(kGetCode);
}

void CRegisteraccountWnd_wfn::on_pushButtonGetVerify_clicked()
{
    const QString phone = lineEditPhone->text();
    if (phone.isEmpty()) {
        lineEditPhone->setTip(false, QStringLiteral("请输入手机号！"));
        return;
    }
    lineEditPhone->setTip(true, QString());
    BackgroundWorker::instance()->start(
        [phone]() -> void* {
            auto* reply = new ApiResponse<VerificationCodes>;
            ApiService::instance()->getRegisterVerificationCode(phone, reply);
            return reply;
        },
        this, &CRegisteraccountWnd_wfn::onGetVerificationCode);
    timeLeft = kResendSeconds;
    lineEditVerfycode->button()->setEnabled(false);
    lineEditVerfycode->button()->setText(QStringLiteral("重新获取(%1)").arg(timeLeft));
    if (!resendTimer) {
        resendTimer = new QTimer(this);
        resendTimer->setInterval(1000);
        connect(resendTimer, &QTimer::timeout, this, &CRegisteraccountWnd_wfn::onSetResendTimeLeft);
    }
    resendTimer->start();
}

void CRegisteraccountWnd_wfn::onSetResendTimeLeft()
{
    --timeLeft;
    lineEditVerfycode->button()->setText(QStringLiteral("重新获取(%1)").arg(timeLeft));
    if (timeLeft <= 0)
        stopCountdown();
}

void CRegisteraccountWnd_wfn::onGetVerificationCode(void* response)
{
    std::unique_ptr<ApiResponse<VerificationCodes>> reply(static_cast<ApiResponse<VerificationCodes>*>(response));
    const QString where = QStringLiteral("CRegisteraccountWnd_wfn::onGetVerificationCode");
    if (!reply) {
        qCritical().noquote() << QStringLiteral("%1 >> 参数错误！").arg(where);
        return;
    }
    if (!reply->isSuccess()) {
        qCritical().noquote() << QStringLiteral("%1 >> 获取短信验证码失败！").arg(where);
        stopCountdown();
        lineEditVerfycode->setTip(false, reply->getReturnMsg());
        return;
    }
    lineEditVerfycode->setTip(true, QString());
    // The code itself stays with the service, which checks the one the user
    // types; only the id of this code is kept to send with it.
    verId = reply->body.verId;
}

void CRegisteraccountWnd_wfn::onVerifyAccount()
{
    const QString phone = lineEditPhone->text().trimmed();
    const QString name = lineEditCompanyName->text().trimmed();
    QObject* from = sender();
    if (from == lineEditPhone->field() && !phone.isEmpty() && !lineEditPhone->field()->hasFocus()) {
        requestOfflineOrgan(phone, QString());
        stopCountdown();
    } else if (from == lineEditCompanyName->field() && !name.isEmpty()
        && !lineEditCompanyName->field()->hasFocus()) {
        requestOfflineOrgan(QString(), name);
    }
}

void CRegisteraccountWnd_wfn::warn(const QString& text)
{
    CHVMessageBox::warning(this, kTitle, text, CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
}

QString CRegisteraccountWnd_wfn::checkedText(QButtonGroup* group) const
{
    QAbstractButton* button = group->checkedButton();
    return button ? button->text() : QString();
}

void CRegisteraccountWnd_wfn::on_pushButtonRegister_clicked()
{
    RegisterParam record;
    if (offlineOrgan.id > 0)
        record.loadMap(offlineOrgan.toMap());

    record.bindPhone = lineEditPhone->text().trimmed();
    if (record.bindPhone.isEmpty()) {
        lineEditPhone->setTip(false, QStringLiteral("请输入手机号！"));
        return;
    }
    if (!isMobileNumber(record.bindPhone)) {
        lineEditPhone->setTip(false, QStringLiteral("请输入正确的手机号！"));
        return;
    }
    lineEditPhone->setTip(true, QString());

    if (!completeMode) {
        // Whether the code is right is the service's decision.
        const QString code = lineEditVerfycode->text().trimmed();
        if (code.isEmpty()) {
            lineEditVerfycode->setTip(false, QStringLiteral("请输入正确的验证码！"));
            return;
        }
        lineEditVerfycode->setTip(true, QString());
        record.vcode = code;
    } else {
        record.vcode = vcode;
    }
    record.verId = verId;

    record.organName = lineEditCompanyName->text().trimmed();
    if (record.organName.isEmpty()) {
        lineEditCompanyName->setTip(false, QStringLiteral("请输入企业名称！"));
        return;
    }
    if (record.organName.size() < 6 || record.organName.size() > 20) {
        lineEditCompanyName->setTip(false, QStringLiteral("请输入6-20位企业名称"));
        return;
    }
    lineEditCompanyName->setTip(true, QString());
    record.organAbbr = abbreviationOf(record.organName);

    record.staffName = lineEditCompanyName_2->text().trimmed();
    if (record.staffName.size() < 2 || record.staffName.size() > 20) {
        lineEditCompanyName_2->setTip(false,
            comboMode->currentIndex() == 1 ? QStringLiteral("请输入2～20位昵称！") : QStringLiteral("请输入2～20位姓名！"));
        return;
    }
    lineEditCompanyName_2->setTip(true, QString());

    record.passWord = lineEditPassword->text();
    if (record.passWord.size() < 6) {
        lineEditPassword->setTip(false, QStringLiteral("请输入至少6位密码！"));
        return;
    }
    lineEditPassword->setTip(true, QString());
    record.indId = comboIndustry->itemData(comboIndustry->currentIndex(), Qt::UserRole).toInt();
    record.mode = comboMode->currentIndex();
    if (comboLocalCity->isVisible())
        record.locationCityId = comboLocalCity->itemData(comboLocalCity->currentIndex(), Qt::UserRole).toInt();

    areaWidget->getSelectedAreas(&record.province, &record.city, &record.district);
    if (record.province <= 0) {
        warn(QStringLiteral("请选择省级地域！"));
        return;
    }
    if (record.city <= 0) {
        warn(QStringLiteral("请选择市级地域！"));
        return;
    }
    if (record.district <= 0) {
        warn(QStringLiteral("请选择区级地域！"));
        return;
    }
    if (!organRoleGroup->checkedButton() && record.mode == 0 && record.indId == 1) {
        warn(QStringLiteral("请选择企业角色！"));
        return;
    }
    record.organTypes = QString::number(organRoleGroup->checkedId());
    if (record.organTypes.toInt() == 0 && record.indId == 1) {
        record.otherType = lineEditOrganType->text().trimmed();
        if (record.otherType.isEmpty()) {
            warn(QStringLiteral("请输入企业角色！"));
            return;
        }
    }
    record.organPhotoList = photoRecords;
    const bool hasLicence = std::any_of(photoRecords.cbegin(), photoRecords.cend(),
        [](const OrganPhotoInfo& photo) { return photo.photoType == 1; });
    if (!hasLicence) {
        warn(QStringLiteral("请上传营业执照！"));
        return;
    }
    if (!completeMode) {
        record.address = textEditAddress->toPlainText();
        if (record.organTypes.toInt() > 0) {
            if (frameRoleType->isVisible() && !roleTypeGroup->checkedButton()) {
                warn(QStringLiteral("请选择角色类型！"));
                return;
            }
            record.classifyRole = QString::number(roleTypeGroup->checkedId());
            if (offlineOrgan.id > 0) {
                const QString role = checkedText(organRoleGroup);
                const QString type = checkedText(roleTypeGroup);
                const bool retail = role.contains(QStringLiteral("零售商"));
                if (retail && type.contains(QStringLiteral("全车件经销商"))) {
                    record.organVehicleList = vehicles;
                } else if (retail || role.contains(QStringLiteral("批发商")) || role.contains(QStringLiteral("厂商"))) {
                    if (categories.isEmpty()) {
                        warn(QStringLiteral("请选择主营品类！"));
                        return;
                    }
                    record.organCategoryList = categories;
                }
            }
        }
    }
    record.invitationCode = lineEditInvitecode->text();

    const int mode = record.mode;
    BackgroundWorker::instance()->start(
        [record, mode]() -> void* {
            auto* reply = new ApiResponse<LoginRespBody>;
            reply->context.insert(QStringLiteral("mode"), mode);
            ApiService::instance()->registerAccount(record, reply);
            return reply;
        },
        this, &CRegisteraccountWnd_wfn::onRegisterAccount);
    setEnabled(false);
}

void CRegisteraccountWnd_wfn::onRegisterAccount(void* response)
{
    setEnabled(true);
    std::unique_ptr<ApiResponse<LoginRespBody>> reply(static_cast<ApiResponse<LoginRespBody>*>(response));
    if (!reply) {
        qCritical().noquote() << QStringLiteral("%1 >> 参数错误！").arg(QStringLiteral("CRegisteraccountWnd_wfn::onRegisterAccount"));
        return;
    }
    if (reply->isSuccess()) {
        if (offlineOrgan.id < 1) {
            RegisterSuccess confirmation(nullptr);
            const bool certified = reply->body.organ.isCertified != 0;
            confirmation.setMode(reply->context.value(QStringLiteral("mode")).toInt() == 1 || certified ? 1 : 0);
            confirmation.setTitle(QStringLiteral("注册"));
            setRegistrationOutcome(confirmation.exec() == QDialog::Accepted ? 2 : 1);
        } else {
            setRegistrationOutcome(1);
            CHVMessageBox::success(this, QStringLiteral("注册"), QStringLiteral("账号注册成功！"));
        }
        accept();
        return;
    }
    const bool registered = reply->getReturnCode() == QLatin1String("666");
    warn(QStringLiteral("%1，%2！")
             .arg(registered ? QStringLiteral("注册成功") : QStringLiteral("注册帐号失败"), reply->getReturnMsg()));
    if (registered)
        reject();
}

void CRegisteraccountWnd_wfn::openImage(QString imgName)
{
    const int index = photoPaths.lastIndexOf(imgName);
    showImageFiles(photoPaths, index < 0 ? 0 : index);
}

// ---- Organisation sections -------------------------------------------------

void CRegisteraccountWnd_wfn::onGetIndustryListFinished(void* response)
{
    std::unique_ptr<ApiResponse<IndExtBody>> reply(static_cast<ApiResponse<IndExtBody>*>(response));
    if (!reply || !reply->isSuccess())
        return;
    industries = reply->body.list;
    int preferred = 0;
    {
        const QSignalBlocker blocker(comboIndustry);
        comboIndustry->clear();
        for (int i = 0; i < industries.size(); ++i) {
            comboIndustry->addItem(industries.at(i).indName, industries.at(i).id);
            if (industries.at(i).indCode == QLatin1String("QPHY"))
                preferred = i;
        }
        comboIndustry->setCurrentIndex(preferred);
    }
    onIndustryChange(preferred);
}

void CRegisteraccountWnd_wfn::onIndustryChange(int index)
{
    const int id = comboIndustry->itemData(index, Qt::UserRole).toInt();
    QString code;
    for (const IndExtInfo& industry : qAsConst(industries))
        if (industry.id == id)
            code = industry.indCode;
    const bool flag = comboMode->currentIndex() == 0 && (code == QLatin1String("QPHY") || code.isEmpty());
    frameCompanyType->setVisible(flag);
    frameOrganType->setVisible(flag && organRoleGroup->checkedButton() && organRoleGroup->checkedId() == 0);
}

void CRegisteraccountWnd_wfn::on_ModeChange(int index)
{
    label_4->setVisible(index == 0);
    lineEditCompanyName->setVisible(index == 0);
    const bool organisation = index == 0 && comboIndustry->currentIndex() == 0;
    frameCompanyType->setVisible(organisation);
    frameOrganType->setVisible(organisation);
    label_10->setText(captionText(index != 0 ? QStringLiteral("用户昵称：") : QStringLiteral("老板姓名：")));
}

void CRegisteraccountWnd_wfn::requestCompanyTypes()
{
    BackgroundWorker::instance()->start(
        []() -> void* {
            auto* reply = new ApiResponse<IndustryBody>;
            ApiService::instance()->getCompanyTypes(1, reply);
            return reply;
        },
        this, &CRegisteraccountWnd_wfn::onGetCompanyTypeFinished);
}

void CRegisteraccountWnd_wfn::onGetCompanyTypeFinished(void* response)
{
    std::unique_ptr<ApiResponse<IndustryBody>> reply(static_cast<ApiResponse<IndustryBody>*>(response));
    if (!reply || !reply->isSuccess())
        return;
    for (QButtonGroup* group : { organRoleGroup, roleTypeGroup })
        for (QAbstractButton* button : group->buttons()) {
            group->removeButton(button);
            delete button;
        }
    for (const IndustryInfo& type : qAsConst(reply->body.list)) {
        if (!type.className.contains(QStringLiteral("修理厂")))
            continue;
        companyTypes[type.id] = type;
        auto* button = new CPushButtonSelect(type.className, frameOrganRole);
        button->setItemId(type.id);
        organRoleGroup->addButton(button, type.id);
        organRoleLayout->addWidget(button);
        button->setChecked(true);
        onOrganRoleChange(type.id);
        break;
    }
}

void CRegisteraccountWnd_wfn::fillRoleTypes(const IndustryInfo& type, const QString& checkedName, bool checkQuickRepair)
{
    for (QAbstractButton* button : roleTypeGroup->buttons()) {
        roleTypeGroup->removeButton(button);
        delete button;
    }
    int quickRepair = -1;
    for (const OrganRoleType& role : type.classifyRolesList) {
        auto* button = new CPushButtonSelect(role.crName, frameRoleType);
        button->setItemId(role.id);
        button->setToolTip(role.explain);
        roleTypeGroup->addButton(button, role.id);
        roleTypeLayout->addWidget(button);
        if (!checkedName.isEmpty() && role.crName == checkedName)
            button->setChecked(true);
        if (checkQuickRepair && role.crName.contains(QStringLiteral("快修店"))) {
            button->setChecked(true);
            quickRepair = role.id;
        }
    }
    if (quickRepair >= 0)
        onRoleTypeChange(quickRepair);
}

void CRegisteraccountWnd_wfn::onOrganRoleChange(int id)
{
    if (!companyTypes.contains(id))
        return;
    const IndustryInfo type = companyTypes.value(id);
    const bool hasRoles = !type.classifyRolesList.isEmpty();
    labelRoleType->setVisible(hasRoles);
    frameRoleType->setVisible(hasRoles);
    frameRoleTypeExplain->hide();
    const bool retail = type.className.contains(QStringLiteral("零售商"));
    const bool wholesale = type.className.contains(QStringLiteral("批发商"));
    if (retail || wholesale) {
        label_17->show();
        comboLocalCity->show();
        if (!retail) {
            label_15->hide();
            frameCategory->hide();
        }
    } else {
        for (QWidget* widget : std::initializer_list<QWidget*> { label_17, comboLocalCity, label_15, frameCategory })
            widget->hide();
    }
    frameOrganType->setVisible(id == 0);
    fillRoleTypes(type, QString(), true);
    updateSections();
    setLabelWidths();
}

void CRegisteraccountWnd_wfn::onRoleTypeChange(int id)
{
    const IndustryInfo type = companyTypes.value(organRoleGroup->checkedId());
    for (const OrganRoleType& role : type.classifyRolesList) {
        if (role.id != id)
            continue;
        frameRoleTypeExplain->setVisible(!role.explain.isEmpty());
        labelRoleTypeExplain->setText(role.explain);
        const bool lateral = role.crName.contains(QStringLiteral("横向件经销商"));
        label_15->setVisible(lateral);
        frameCategory->setVisible(lateral);
        break;
    }
    updateSections();
    setLabelWidths();
}

void CRegisteraccountWnd_wfn::updateSections()
{
    const QString role = checkedText(organRoleGroup);
    const QString type = checkedText(roleTypeGroup);
    bool category = false;
    bool series = false;
    if (role.contains(QStringLiteral("厂商")) || role.contains(QStringLiteral("批发商"))) {
        category = true;
    } else if (role.contains(QStringLiteral("零售商")) && !type.isEmpty()) {
        if (type.contains(QStringLiteral("全车件经销商")))
            series = true;
        else
            category = true;
    }
    label_15->setVisible(category);
    frameCategory->setVisible(category);
    frameCarSerises->setVisible(series);
}

void CRegisteraccountWnd_wfn::setLabelWidths()
{
    const int width = offlineOrgan.id < 1 ? 120 : 90;
    for (QLabel* label : { label_4, label_5, label_6, label_7, label_8, label_9, label_10, label_11, label_12, label_13,
             label_14, label_15, label_16, label_18, label_20, labelRoleType, labeloOrganType, labeloOrganTypeSpace })
        label->setFixedWidth(width);
}

void CRegisteraccountWnd_wfn::OnUpdateLocalCity()
{
    int province = 0;
    int city = 0;
    int district = 0;
    areaWidget->getSelectedAreas(&province, &city, &district);
    requestLocationCities(province, city, district);
}

void CRegisteraccountWnd_wfn::requestLocationCities(int province, int city, int district)
{
    BackgroundWorker::instance()->start(
        [province, city, district]() -> void* {
            auto* reply = new ApiResponse<LocationCityBody>;
            ApiService::instance()->getLocationCities(province, city, district, reply);
            return reply;
        },
        this, &CRegisteraccountWnd_wfn::onGetLocationCityFinished);
}

void CRegisteraccountWnd_wfn::onGetLocationCityFinished(void* response)
{
    std::unique_ptr<ApiResponse<LocationCityBody>> reply(static_cast<ApiResponse<LocationCityBody>*>(response));
    if (!reply || !reply->isSuccess())
        return;
    localCities = reply->body.partList;
    showLocalCities();
}

void CRegisteraccountWnd_wfn::showLocalCities()
{
    comboLocalCity->clear();
    int current = 0;
    for (int i = 0; i < localCities.size(); ++i) {
        comboLocalCity->addItem(localCities.at(i).autoName, localCities.at(i).id);
        if (localCities.at(i).id == offlineOrgan.locationCityId)
            current = i;
    }
    comboLocalCity->setCurrentIndex(localCities.isEmpty() ? -1 : current);
}

void CRegisteraccountWnd_wfn::requestFactories()
{
    BackgroundWorker::instance()->start(
        []() -> void* {
            auto* reply = new ApiResponse<MakersBody>;
            ApiService::instance()->getFactories(reply);
            return reply;
        },
        this, &CRegisteraccountWnd_wfn::onGetFactoryFinished);
}

void CRegisteraccountWnd_wfn::onGetFactoryFinished(void* response)
{
    std::unique_ptr<ApiResponse<MakersBody>> reply(static_cast<ApiResponse<MakersBody>*>(response));
    if (!reply)
        return;
    if (!reply->isSuccess()) {
        CHVMessageBox::warning(this, QStringLiteral("提示"),
            QStringLiteral("获取品牌信息失败原因：%1").arg(reply->getReturnMsg()), CHVMessageBox::Ok,
            CHVMessageBox::NoButton, true);
        return;
    }
    makers = reply->body.makesList;
    sortMakers(makers);
    {
        const QSignalBlocker blocker(comboBoxFactory);
        comboBoxFactory->clear();
        comboBoxFactory->addItem(QStringLiteral("请选择厂家"));
        for (const MakerInfo& maker : qAsConst(makers))
            comboBoxFactory->addItem(maker.name, maker.makeID);
        comboBoxFactory->setCurrentIndex(0);
    }
    const QSignalBlocker blocker(comboBoxCarSerises);
    comboBoxCarSerises->clear();
    comboBoxCarSerises->addItem(QStringLiteral("请选择车系"));
    comboBoxCarSerises->setEnabled(false);
}

void CRegisteraccountWnd_wfn::OnFactoryChange(int index)
{
    auto resetSeries = [this] {
        const QSignalBlocker blocker(comboBoxCarSerises);
        comboBoxCarSerises->clear();
        comboBoxCarSerises->addItem(QStringLiteral("请选择车系"));
        comboBoxCarSerises->setEnabled(false);
    };
    if (index <= 0) {
        resetSeries();
        return;
    }
    const int makeID = comboBoxFactory->itemData(index, Qt::UserRole).toInt();
    if (makeID > 0) {
        comboBoxCarSerises->setEnabled(true);
        requestCarSeries(QString::number(makeID));
    } else if (comboBoxCarSerises->isEnabled()) {
        resetSeries();
    }
}

void CRegisteraccountWnd_wfn::requestCarSeries(const QString& makeID)
{
    startCarSeriesRequest(makeID, this, &CRegisteraccountWnd_wfn::onGetCarSeriesFinished);
}

void CRegisteraccountWnd_wfn::onGetCarSeriesFinished(void* response)
{
    std::unique_ptr<ApiResponse<SeriesListBody>> reply(static_cast<ApiResponse<SeriesListBody>*>(response));
    if (!reply)
        return;
    if (!reply->isSuccess()) {
        CHVMessageBox::warning(this, QStringLiteral("企业信息"), QStringLiteral("获取车系信息失败！"),
            CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
        return;
    }
    if (!isCurrentMakerReply(
            *reply, comboBoxFactory->itemData(comboBoxFactory->currentIndex(), Qt::UserRole).toString()))
        return;
    seriesList = reply->body.seriesList;
    const QSignalBlocker blocker(comboBoxCarSerises);
    comboBoxCarSerises->clear();
    comboBoxCarSerises->addItem(QStringLiteral("请选择车系"));
    comboBoxCarSerises->addItem(wholeCarRange(), 0);
    for (const SeriesInfo& series : qAsConst(seriesList))
        comboBoxCarSerises->addItem(series.name, series.seriesid);
    comboBoxCarSerises->setCurrentIndex(0);
}

void CRegisteraccountWnd_wfn::OnSaveCarSerises(int index)
{
    if (index <= 0)
        return;
    // The boxes are editable: the entries' own names, not what is typed.
    OrganVehicleInfo choice;
    choice.makeName = comboBoxFactory->itemText(comboBoxFactory->currentIndex());
    choice.makeID = comboBoxFactory->itemData(comboBoxFactory->currentIndex(), Qt::UserRole).toString();
    choice.seriesName = comboBoxCarSerises->itemText(index);
    choice.seriesID = comboBoxCarSerises->itemData(index, Qt::UserRole).toString();
    comboBoxFactory->setCurrentIndex(0);
    {
        const QSignalBlocker blocker(comboBoxCarSerises);
        comboBoxCarSerises->setCurrentIndex(0);
    }
    if (addCarSeries(this, vehicles, makers, choice))
        rebuildCarSeriesTable();
}

void CRegisteraccountWnd_wfn::onDelItemCarserises(const QModelIndex& index)
{
    if (index.model() != carSeriesModel || index.row() < 0 || index.row() >= carSeriesModel->rowCount())
        return;
    const QModelIndex first = carSeriesModel->index(index.row(), 0);
    removeCarSeries(vehicles, first.data(Qt::UserRole + 19).toString(), first.data(Qt::UserRole + 20).toString());
    carSeriesModel->removeRowData(index.row());
    resizeCarSeriesTable();
}

void CRegisteraccountWnd_wfn::onDelItemAllcarserises()
{
    vehicles.clear();
    carSeriesModel->clearRowDatas();
    resizeCarSeriesTable();
}

void CRegisteraccountWnd_wfn::rebuildCarSeriesTable()
{
    showCarSeries(carSeriesModel, vehicles);
    resizeCarSeriesTable();
}

void CRegisteraccountWnd_wfn::resizeCarSeriesTable()
{
    const int rows = carSeriesModel->rowCount();
    for (int i = 0; i < rows; ++i)
        tableViewCarSerises->setRowHeight(i, 35);
    const int height = rows >= 1 ? (rows + 1) * 35 : 0;
    tableViewCarSerises->setFixedHeight(height);
    frameCarSerises->setFixedHeight(height + 40);
    tableViewCarSerises->setVisible(rows > 0);
}

void CRegisteraccountWnd_wfn::showCategories(const QList<OrganCategoryInfo>& list)
{
    if (!list.isEmpty())
        categories = list;
    delete categoryEditButton;
    categoryEditButton = nullptr;
    for (QAbstractButton* button : categoryGroup->buttons()) {
        categoryGroup->removeButton(button);
        delete button;
    }
    for (const OrganCategoryInfo& category : qAsConst(categories)) {
        auto* button = new CPushButtonSelect(category.categoryName, frameCategory);
        button->setItemId(category.id);
        categoryGroup->addButton(button, category.id);
        categoryLayout->addWidget(button);
    }
    categoryEditButton = new QPushButton(QStringLiteral("编辑"), frameCategory);
    categoryEditButton->setObjectName(QStringLiteral("categoryEditButton"));
    categoryEditButton->setFixedSize(60, 30);
    categoryEditButton->setCursor(Qt::PointingHandCursor);
    categoryEditButton->setStyleSheet(QString::fromLatin1(kEditButton));
    connect(categoryEditButton, &QPushButton::clicked, this, &CRegisteraccountWnd_wfn::on_editCategory_clicked);
    categoryLayout->addWidget(categoryEditButton);
}

void CRegisteraccountWnd_wfn::on_editCategory_clicked()
{
    EditProductCategory picker(this);
    picker.setSelectedCategories(categories);
    if (picker.exec() != QDialog::Accepted)
        return;
    categories.clear();
    const QMap<int, QString> chosen = picker.selectedCategories();
    for (auto it = chosen.cbegin(); it != chosen.cend(); ++it) {
        OrganCategoryInfo category;
        category.id = it.key();
        category.categoryName = it.value();
        categories.append(category);
    }
    showCategories(categories);
}

// ---- Photos ---------------------------------------------------------------

QString CRegisteraccountWnd_wfn::photoCachePath(const QString& organId, const QString& key) const
{
    const QString cached = CFriendsImpl::instance()->getLocalImagePath(CFriendsImpl::OrganPicture, organId, key);
    if (!cached.isEmpty() && !cached.endsWith(QLatin1Char('/')))
        return cached;
    // Nobody is logged in yet: a private folder of this window, named after
    // the key's last part, which must not leave it.
    const QString name = key.mid(key.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('\\')))
        return QString();
    if (!m_pictureDir) {
        auto& dir = const_cast<std::unique_ptr<QTemporaryDir>&>(m_pictureDir);
        dir = std::make_unique<QTemporaryDir>();
    }
    return m_pictureDir->isValid() ? m_pictureDir->filePath(name) : QString();
}

void CRegisteraccountWnd_wfn::onAddImageClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (button != pushButtonAddLicense && button != pushButtonAddImg)
        return;
    const bool licence = button == pushButtonAddLicense;
    const QString file = fileChooser()(
        this, licence ? QStringLiteral("营业执照") : QStringLiteral("门店照片"), QString::fromUtf8(kPictureFilter));
    const QFileInfo info(file);
    if (file.isEmpty() || !info.isFile() || info.size() == 0)
        return;
    HVFileInfo upload;
    upload.setFile(file);
    upload.url = organPictureKey(QString::number(offlineOrgan.id), info.suffix());
    if (licence)
        licencePath = file;
    else
        photoPaths.append(file);
    m_uploads.insert(upload.url, button);
    HVOssInterface::GetInstance()->AddTask(upload, TaskUpload, TaskPriorNormal);
    button->setText(QStringLiteral("正在上传…"));
    button->setEnabled(false);
}

void CRegisteraccountWnd_wfn::OnUploadedImageFinished(const HVFileInfo& file, uint ret)
{
    // Every upload of the program is reported here: only ours count.
    QPushButton* button = m_uploads.take(file.url);
    if (!button)
        return;
    const bool licence = button == pushButtonAddLicense && file.local_path == licencePath;
    if (ret != 200) {
        // The picture was not stored: nothing is sent for it and it can be tried again.
        if (licence)
            licencePath.clear();
        else
            photoPaths.removeOne(file.local_path);
        button->setText(QStringLiteral("新增"));
        button->setEnabled(true);
        return;
    }
    QString shown = photoCachePath(QString::number(offlineOrgan.id), file.url);
    if (shown.isEmpty() || (QFileInfo::exists(shown) && !QFile::remove(shown)) || !QFile::copy(file.local_path, shown))
        shown = file.local_path;
    pushButtonAddImg->setText(QStringLiteral("新增"));
    pushButtonAddImg->setEnabled(true);
    OrganPhotoInfo record;
    record.organID = offlineOrgan.id;
    record.path = file.url;
    record.photoType = 2;
    if (licence) {
        record.photoType = 1;
        pushButtonAddLicense->setEnabled(true);
        pushButtonAddLicense->hide();
        pushButtonAddLicense->setText(QStringLiteral("新增"));
        licencePath = shown;
        licenceUploaded = true;
    } else {
        const int at = photoPaths.indexOf(file.local_path);
        if (at >= 0)
            photoPaths.removeAt(at);
        photoPaths.append(shown);
        if (photoPaths.size() > 2)
            pushButtonAddImg->hide();
    }
    m_shownKeys.insert(shown, file.url);
    if (licence) {
        // The licence the user sees is the one sent: a known organisation's goes.
        for (int i = photoRecords.size() - 1; i >= 0; --i) {
            if (photoRecords.at(i).photoType == 1)
                photoRecords.removeAt(i);
        }
    }
    photoRecords.append(record);
    showPhotos();
}

void CRegisteraccountWnd_wfn::showPhotos()
{
    if (!licencePath.isEmpty() && licenceUploaded)
        imgLicense->setImage(licencePath);
    QStringList shop = photoPaths;
    if (!licencePath.isEmpty())
        shop.removeOne(licencePath);
    const QList<ImgWidget*> thumbnails { imgWidget01, imgWidget02, imgWidget03 };
    for (int i = 0; i < thumbnails.size(); ++i) {
        if (i < shop.size())
            thumbnails.at(i)->setImage(shop.at(i));
        else
            thumbnails.at(i)->hide();
    }
}

void CRegisteraccountWnd_wfn::onUpdateImage()
{
    auto* image = qobject_cast<ImgWidget*>(sender());
    if (!image)
        return;
    const QString path = image->imagePath();
    photoPaths.removeOne(path);
    if (!licencePath.isEmpty() && path == licencePath) {
        licenceUploaded = false;
        licencePath.clear();
        pushButtonAddLicense->setEnabled(true);
        pushButtonAddLicense->show();
        for (int i = 0; i < photoRecords.size(); ++i) {
            if (photoRecords.at(i).photoType == 1) {
                photoRecords.removeAt(i);
                break;
            }
        }
    } else {
        const QString key = m_shownKeys.value(path);
        for (int i = 0; i < photoRecords.size(); ++i) {
            const OrganPhotoInfo& record = photoRecords.at(i);
            if (record.photoType != 1 && record.path == key) {
                photoRecords.removeAt(i);
                break;
            }
        }
    }
    m_shownKeys.remove(path);
    pushButtonAddImg->show();
    showPhotos();
}

void CRegisteraccountWnd_wfn::replaceKnownOrganPhotos(const QList<OrganPhotoInfo>& known)
{
    // Nothing of the organisation shown before may be sent for another one.
    for (int i = photoRecords.size() - 1; i >= 0; --i) {
        if (m_knownPhotoKeys.contains(photoRecords.at(i).path))
            photoRecords.removeAt(i);
    }
    for (auto it = m_shownKeys.begin(); it != m_shownKeys.end();) {
        if (m_knownPhotoKeys.contains(it.value())) {
            photoPaths.removeAll(it.key());
            it = m_shownKeys.erase(it);
        } else {
            ++it;
        }
    }
    m_knownPhotoKeys.clear();

    // The user's uploads now belong to the organisation being registered.
    int shop = 0;
    bool ownLicence = false;
    for (OrganPhotoInfo& own : photoRecords) {
        own.organID = offlineOrgan.id;
        if (own.photoType == 1)
            ownLicence = true;
        else
            ++shop;
    }
    // A licence the user uploaded wins; the shop photos fill the three places.
    for (const OrganPhotoInfo& record : known) {
        if (record.photoType == 1 ? ownLicence : shop >= 3)
            continue;
        if (record.photoType != 1)
            ++shop;
        photoRecords.append(record);
        m_knownPhotoKeys.insert(record.path);
    }
    pushButtonAddImg->setVisible(shop < 3);
    showPhotos();
}

void CRegisteraccountWnd_wfn::downloadShopPhotos()
{
    for (const OrganPhotoInfo& record : qAsConst(photoRecords)) {
        if (record.photoType == 1 || !m_knownPhotoKeys.contains(record.path))
            continue;
        const QString cache = photoCachePath(QString::number(record.organID), record.path);
        if (cache.isEmpty())
            continue;
        photoPaths.append(cache);
        m_shownKeys.insert(cache, record.path);
        if (QFileInfo::exists(cache)) {
            showPhotos();
        } else {
            HVFileInfo info;
            info.setFile(cache);
            info.url = record.path;
            HVOssInterface::GetInstance()->AddTask(info, TaskDownload, TaskPriorNormal);
        }
    }
}

void CRegisteraccountWnd_wfn::OnDownloadedImageFinished(const HVFileInfo& file, uint ret)
{
    if (ret == 200 && photoPaths.contains(file.local_path))
        showPhotos();
}

// ---- An organisation the service already knows ------------------------------

void CRegisteraccountWnd_wfn::requestOfflineOrgan(const QString& phone, const QString& organName)
{
    const int lookup = ++m_lookup;
    QPointer<CRegisteraccountWnd_wfn> self(this);
    BackgroundWorker::instance()->start(
        [phone, organName, lookup, self]() -> void* {
            auto* reply = new ApiResponse<OfflineOrganBody>;
            reply->context.insert(QStringLiteral("phone"), phone);
            reply->context.insert(QStringLiteral("organName"), organName);
            reply->context.insert(QStringLiteral("lookup"), lookup);
            ApiResponse<InviteInfo> invite;
            ApiService::instance()->getInviteInfo(phone, &invite);
            if (invite.isSuccess()) {
                // The invitation reaches the window on its own thread.
                const InviteInfo found = invite.body;
                QMetaObject::invokeMethod(qApp, [self, found] {
                    if (self)
                        self->inviteInfo = found;
                }, Qt::QueuedConnection);
            }
            ApiService::instance()->getOfflineOrgan(organName, phone, reply);
            return reply;
        },
        this, &CRegisteraccountWnd_wfn::onGetOfflineOrganFinished);
}

void CRegisteraccountWnd_wfn::onGetOfflineOrganFinished(void* response)
{
    std::unique_ptr<ApiResponse<OfflineOrganBody>> reply(static_cast<ApiResponse<OfflineOrganBody>*>(response));
    if (!reply)
        return;
    // Only the answer to the latest lookup may fill the form.
    if (reply->context.value(QStringLiteral("lookup")).toInt() != m_lookup || !reply->isSuccess()) {
        setLabelWidths();
        return;
    }
    const QString phone = reply->context.value(QStringLiteral("phone")).toString();
    const QString organName = reply->context.value(QStringLiteral("organName")).toString();
    const OfflineOrganInfo organ = reply->body.organ;
    categories = reply->body.organCategoryList;
    vehicles = reply->body.organVehicleList;

    if (organ.id < 1) {
        if (offlineOrgan.id < 1) {
            if (!inviteInfo.inviteCode.isEmpty()) {
                comboIndustry->setEnabled(inviteInfo.inviteType != 2);
                lineEditInvitecode->field()->setText(inviteInfo.inviteCode);
                const int index = comboIndustry->findData(inviteInfo.indId, Qt::UserRole);
                if (index >= 0)
                    comboIndustry->setCurrentIndex(index);
            }
        } else {
            offlineOrgan = organ;
            replaceKnownOrganPhotos({});
            frameOffline->hide();
            labelOffline->hide();
            frameAddrDetail->hide();
            comboMode->setEnabled(true);
            comboIndustry->setEnabled(true);
            if (organName.isEmpty())
                lineEditCompanyName->field()->clear();
            lineEditCompanyName_2->field()->clear();
            lineEditPassword->field()->clear();
            lineEditInvitecode->field()->clear();
        }
        setLabelWidths();
        return;
    }

    offlineOrgan = organ;
    replaceKnownOrganPhotos(reply->body.organPhotoList);
    labelOffline->show();
    frameOffline->show();
    frameAddrDetail->show();
    comboMode->setCurrentIndex(0);
    comboMode->setEnabled(false);
    const int industry = comboIndustry->findText(organ.indName);
    if (industry >= 0)
        comboIndustry->setCurrentIndex(industry);
    comboIndustry->setEnabled(false);
    if (phone.isEmpty() && !organName.isEmpty())
        lineEditPhone->field()->setText(organ.telephone);
    if (!organ.organName.isEmpty())
        lineEditCompanyName->field()->setText(organ.organName);
    if (!organ.bossName.isEmpty())
        lineEditCompanyName_2->field()->setText(organ.bossName);
    areaWidget->setSelectedAreas(organ.province, organ.city, organ.district);
    textEditAddress->setPlainText(organ.address);
    if (!m_knownPhotoKeys.isEmpty())
        downloadShopPhotos();

    for (auto it = companyTypes.cbegin(); it != companyTypes.cend(); ++it) {
        if (it->className != organ.className)
            continue;
        for (QAbstractButton* button : organRoleGroup->buttons()) {
            if (button->text() == it->className) {
                button->setChecked(true);
                break;
            }
        }
        updateSections();
        fillRoleTypes(*it, organ.classRoleName, false);
        if (it->id == 0) {
            lineEditOrganType->setText(organ.otherType);
            frameOrganType->show();
        } else {
            frameOrganType->hide();
        }
    }
    requestLocationCities(organ.province, organ.city, organ.district);
    showCategories(categories);
    requestFactories();
    rebuildCarSeriesTable();
    setLabelWidths();
}
