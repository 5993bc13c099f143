#pragma once

#include "CComboBoxStyle.h"
#include "CLineEditButtonVerifyInput.h"
#include "CLineEditVerifyInput.h"
#include "CTKSDialogTemplate.h"
#include "HVFileInfo.h"
#include "IndExtInfo.h"
#include "IndustryInfo.h"
#include "InviteInfo.h"
#include "LocationCity.h"
#include "MakerInfo.h"
#include "OfflineOrganInfo.h"
#include "OrganCategoryInfo.h"
#include "OrganPhotoInfo.h"
#include "OrganVehicleInfo.h"
#include "SeriesInfo.h"
#include "WidgetStyles.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class CAreaWidget;
class CMaincategoryCarSerises;
class CTableView;
class CLineEdit;
class CStyleSheetStackedWidget;
class CTextEdit;
class FlowLayout;
class HVLoginInfo;
class ImgWidget;
class QButtonGroup;
class QFrame;
class QLabel;
class QModelIndex;
class QPushButton;
class QScrollArea;
class QTimer;

// Registers a new account with its organisation. Opened by the login window's
// register button, or with the phone and SMS code of a login that found no
// account (complete-information mode). Accepted after a successful
// registration; the login window then logs the account in.
class CRegisteraccountWnd_wfn : public CTKSDialogTemplate<qss_dialog_universal, 0, 0>
{
    Q_OBJECT

public:
    using VerifyInput = CLineEditVerifyInput<240, 30, 0>;
    using PasswordInput = CLineEditVerifyInput<240, 30, 1>;
    using CodeInput = CLineEditButtonVerifyInput<140, 90, 30, 0, qss_btn_verify>;
    using Combo = CComboBoxStyle<qss_combobox_ffffff>;
    // Asks the user for a picture file; the dialog by default.
    using FileChooser = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;

    explicit CRegisteraccountWnd_wfn(QWidget* parent = nullptr);
    ~CRegisteraccountWnd_wfn() override;

    static void setFileChooser(FileChooser chooser);
    // Runs the organisation-information web page for the success page's
    // button; the program installs it (the page lives in the web area).
    static void setCompleteInfoDialog(std::function<void()> run);
    // The short name the registration derives from an organisation's name.
    static QString abbreviationOf(const QString& organName);

    void showCompleteInfo(const QString& phone, const QString& vcode, const QString& verId);
    void fillLoginInfo(HVLoginInfo* info) const;

    bool isCompleteMode() const { return completeMode; }
    QTimer* resendTimerObject() const { return resendTimer; }
    const OfflineOrganInfo& knownOrgan() const { return offlineOrgan; }
    const QList<OrganPhotoInfo>& photos() const { return photoRecords; }
    const QList<OrganVehicleInfo>& chosenVehicles() const { return vehicles; }
    const QList<OrganCategoryInfo>& chosenCategories() const { return categories; }
    QStringList shownPhotoPaths() const { return photoPaths; }

    // The form's controls, named as the form names them.
    CStyleSheetStackedWidget* stackedWidget = nullptr;
    QLabel* labelTitle_2 = nullptr;
    QScrollArea* scrollArea = nullptr;
    QLabel* labelOffline = nullptr;
    QLabel* label_4 = nullptr;
    QLabel* label_5 = nullptr;
    QLabel* label_6 = nullptr;
    QLabel* label_7 = nullptr;
    QLabel* label_8 = nullptr;
    QLabel* label_9 = nullptr;
    QLabel* label_10 = nullptr;
    QLabel* label_11 = nullptr;
    QLabel* label_12 = nullptr;
    QLabel* label_13 = nullptr;
    QLabel* label_14 = nullptr;
    QLabel* label_15 = nullptr;
    QLabel* label_16 = nullptr;
    QLabel* label_17 = nullptr;
    QLabel* label_18 = nullptr;
    QLabel* label_20 = nullptr;
    QLabel* label_21 = nullptr;
    QLabel* labelRoleType = nullptr;
    QLabel* labeloOrganType = nullptr;
    QLabel* labeloOrganTypeSpace = nullptr;
    QLabel* labelRoleTypeExplain = nullptr;
    QLabel* labelCarSerises = nullptr;
    VerifyInput* lineEditPhone = nullptr;
    CodeInput* lineEditVerfycode = nullptr;
    QFrame* frameIndustry = nullptr;
    Combo* comboIndustry = nullptr;
    QFrame* frameMode = nullptr;
    Combo* comboMode = nullptr;
    VerifyInput* lineEditCompanyName = nullptr;
    VerifyInput* lineEditOrganAbbr = nullptr;
    VerifyInput* lineEditCompanyName_2 = nullptr;
    PasswordInput* lineEditPassword = nullptr;
    CAreaWidget* areaWidget = nullptr;
    QFrame* frameAddrDetail = nullptr;
    CTextEdit* textEditAddress = nullptr;
    QFrame* frameCompanyType = nullptr;
    QFrame* frameOrganRole = nullptr;
    QFrame* frameOrganType = nullptr;
    CLineEdit* lineEditOrganType = nullptr;
    QFrame* frameRoleType = nullptr;
    QFrame* frameRoleTypeExplain = nullptr;
    QFrame* frameOffline = nullptr;
    QFrame* frameCarSerises = nullptr;
    Combo* comboBoxFactory = nullptr;
    Combo* comboBoxCarSerises = nullptr;
    CTableView* tableViewCarSerises = nullptr;
    QPushButton* pushButtonDelAll = nullptr;
    QFrame* frameCategory = nullptr;
    Combo* comboLocalCity = nullptr;
    QFrame* frameImage = nullptr;
    ImgWidget* imgLicense = nullptr;
    QPushButton* pushButtonAddLicense = nullptr;
    ImgWidget* imgWidget01 = nullptr;
    ImgWidget* imgWidget02 = nullptr;
    ImgWidget* imgWidget03 = nullptr;
    QPushButton* pushButtonAddImg = nullptr;
    VerifyInput* lineEditInvitecode = nullptr;
    QPushButton* pushButtonRegister = nullptr;
    QPushButton* pushButtonCompleteInfo = nullptr;
    QButtonGroup* organRoleGroup = nullptr;
    QButtonGroup* roleTypeGroup = nullptr;
    QButtonGroup* categoryGroup = nullptr;
    QPushButton* categoryEditButton = nullptr;
    CMaincategoryCarSerises* carSeriesModel = nullptr;

public slots:
    void onVerifyAccount();
    void onGetIndustryListFinished(void* response);
    void onGetCompanyTypeFinished(void* response);
    void onGetOfflineOrganFinished(void* response);
    void onGetLocationCityFinished(void* response);
    void onGetFactoryFinished(void* response);
    void onGetCarSeriesFinished(void* response);
    void OnDownloadedImageFinished(const HVFileInfo& file, uint ret);
    void OnUploadedImageFinished(const HVFileInfo& file, uint ret);
    void openImage(QString imgName);
    void onUpdateImage();
    void onIndustryChange(int index);
    void onOrganRoleChange(int id);
    void onRoleTypeChange(int id);
    void on_ModeChange(int index);
    void OnFactoryChange(int index);
    void OnSaveCarSerises(int index);
    void OnUpdateLocalCity();
    void onDelItemCarserises(const QModelIndex& index);
    void onDelItemAllcarserises();
    void on_editCategory_clicked();
    void on_pushButtonGetVerify_clicked();
    void on_pushButtonRegister_clicked();
    void on_pushButtonCompleteInfo_clicked();
    void onAddImageClicked();
    void onRegisterAccount(void* response);
    void onGetVerificationCode(void* response);
    void onSetResendTimeLeft();
    void onAppConfigFinished(void* response);

private:
    void setupUi();
    void init();
    void loadAppConfig();
    void requestCompanyTypes();
    void requestFactories();
    void requestCarSeries(const QString& makeID);
    void requestLocationCities(int province, int city, int district);
    void requestOfflineOrgan(const QString& phone, const QString& organName);
    void updateSections();
    void setLabelWidths();
    void showLocalCities();
    void showCategories(const QList<OrganCategoryInfo>& list);
    void rebuildCarSeriesTable();
    void resizeCarSeriesTable();
    void showPhotos();
    void downloadShopPhotos();
    // Swaps the photos of the known organisation shown before for those of the
    // one just looked up (none: an empty list); the user's own uploads stay.
    void replaceKnownOrganPhotos(const QList<OrganPhotoInfo>& known);
    void stopCountdown();
    void fillRoleTypes(const IndustryInfo& type, const QString& checkedName, bool checkQuickRepair);
    QString checkedText(QButtonGroup* group) const;
    void warn(const QString& text);
    // Where an organisation picture is kept: the user's picture cache once
    // someone is logged in, a private folder of this window before.
    QString photoCachePath(const QString& organId, const QString& key) const;

    bool completeMode = false;
    QString vcode;
    QString verId = QStringLiteral("0");
    int timeLeft = 0;
    QTimer* resendTimer = nullptr;
    OfflineOrganInfo offlineOrgan;
    InviteInfo inviteInfo;
    QList<OrganPhotoInfo> photoRecords;
    QStringList photoPaths;
    QString licencePath;
    bool licenceUploaded = false;
    QMap<int, IndustryInfo> companyTypes;
    QList<IndExtInfo> industries;
    QList<LocationCity> localCities;
    QList<MakerInfo> makers;
    QList<SeriesInfo> seriesList;
    QList<OrganVehicleInfo> vehicles;
    QList<OrganCategoryInfo> categories;
    FlowLayout* organRoleLayout = nullptr;
    FlowLayout* roleTypeLayout = nullptr;
    FlowLayout* categoryLayout = nullptr;
    QHash<QString, QPushButton*> m_uploads; // object key -> the button that started it
    QHash<QString, QString> m_shownKeys; // shown picture file -> its object key
    QSet<QString> m_knownPhotoKeys; // object keys of the known organisation's photos in photoRecords
    int m_lookup = 0; // the latest known-organisation lookup; older replies are stale
    std::unique_ptr<QTemporaryDir> m_pictureDir;
};
