#pragma once

#include "CTKSDialogTemplate.h"
#include "EditOrganInfo.h"
#include "GCategory.h"
#include "HVFileInfo.h"
#include "MakerInfo.h"
#include "OrganCategoryInfo.h"
#include "OrganVehicleInfo.h"
#include "SeriesInfo.h"
#include "WidgetStyles.h"

#include <functional>

class CMaincategoryBrand;
class CMaincategoryCarSerises;
class CTableView;
class CAreaWidget;
class CComboBoxSearchObject_200_30;
class CLineEdit;
class CPushButtonLicense;
class CShopPhotoFrame;
class CTextEdit;
class QButtonGroup;
class QFrame;
class QHBoxLayout;
class QModelIndex;
class QPushButton;
class QScrollArea;

// The organisation's profile, checked and sent to the service: names, area,
// contact, company type, main categories or car series, licence and shop
// photos, description. Accepted once the service has taken it.
class CCompleteAccountWnd : public CTKSDialogTemplate<qss_dialog_universal, 0, 0>
{
    Q_OBJECT

public:
    using SearchBox = CComboBoxSearchObject_200_30;
    using FileChooser = std::function<QString(QWidget* parent, const QString& title, const QString& filter)>;

    explicit CCompleteAccountWnd(QWidget* parent = nullptr);
    ~CCompleteAccountWnd() override;

    static void setFileChooser(FileChooser chooser);

    void setAccountInfo(const QString& userId, int organId, const QString& organName, const QString& phone, bool flag);
    bool getCurrentCategory(QList<OrganCategoryInfo>& categoryList);
    const EditOrganInfo& organInfo() const { return m_organInfo; }
    const QList<OrganVehicleInfo>& selectedSeries() const { return m_selectedSeries; }
    QString licenceKey() const { return m_licenceKey; }
    QStringList shopPhotoKeys() const { return m_shopPhotoKeys; }

    CLineEdit* lineEditCompanyName = nullptr;
    CLineEdit* lineEditAbbreviation = nullptr;
    CAreaWidget* areaWidget = nullptr;
    CTextEdit* textEditAddress = nullptr;
    CLineEdit* lineEditContactsWay = nullptr;
    QHBoxLayout* horizontalLayoutType = nullptr;
    QFrame* frameMainInfo = nullptr;
    QFrame* frameVariety = nullptr;
    SearchBox* comboBoxVariety = nullptr;
    CTableView* tableViewVariety = nullptr;
    QFrame* frameCarSerises = nullptr;
    SearchBox* comboBoxFactory = nullptr;
    SearchBox* comboBoxCarSerises = nullptr;
    CTableView* tableViewCarSerises = nullptr;
    QFrame* frameLicense = nullptr;
    CPushButtonLicense* pushButtonGetLicense = nullptr;
    QFrame* frameShopPhoto = nullptr;
    CShopPhotoFrame* pushButtonShopPhoto = nullptr;
    QFrame* frameIntroduce = nullptr;
    CTextEdit* textEditIntroduce = nullptr;
    QFrame* framememberid = nullptr;
    QFrame* frameYes = nullptr;
    QPushButton* pushButtonYes = nullptr;
    QScrollArea* scrollArea = nullptr;
    QButtonGroup* m_companyTypeGroup = nullptr;
    CMaincategoryBrand* m_categoryModel = nullptr;
    CMaincategoryCarSerises* m_carSeriesModel = nullptr;

public slots:
    void on_companytypechange(int id, bool checked);
    void on_pushButtonYes_clicked();
    void on_delItem_carserises(const QModelIndex& index);
    void on_delItem_category(const QModelIndex& index);
    void on_delItem_allbrand();
    void on_delItem_allcarserises();
    void on_apiGetCategory_finished(void* response);
    void on_apiGetFactory_finished(void* response);
    void on_apiGetCarSeries_finished(void* response);
    void on_apiGetCompanyType_finished(void* response);
    void OnUpdateCarSerises(int index);
    void OnSaveCategory(int index);
    void OnSaveCarSerises(int index);
    void OnFilterCategory(const QString& text);
    void OnFilterFactory(const QString& text);
    void OnFilterCarSerices(const QString& text);
    void on_uploading();
    void on_frameHeight(int nHeight);
    void on_uploadingshopphoto();
    void on_delshopphoto(int index);
    void OnUploadImgFinished(const HVFileInfo& file, uint ret);
    void onAppConfigFinished(void* response);
    void onCompleteOrganFinished(void* response);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void setupUi();
    bool checkInput();
    void resizeCategoryTable();
    void resizeCarSeriesTable();
    void updateContentHeight();
    void warn(const QString& title, const QString& text);
    QString organId() const;

    EditOrganInfo m_organInfo;
    QString m_userId;
    int m_organId = 0;
    QList<MakerInfo> m_makers;
    QList<GCategory> m_categories;
    QList<SeriesInfo> m_series;
    QList<OrganVehicleInfo> m_selectedSeries;
    QString m_licenceKey;
    QStringList m_shopPhotoKeys;
    QString m_seriesMaker; // the maker whose series the series box lists
    bool m_saved = false;
};
