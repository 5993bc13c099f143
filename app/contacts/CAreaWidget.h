#pragma once

#include "AreaInfo.h"
#include "CComboBoxStyle.h"
#include "WidgetStyles.h"

#include <QMap>
#include <QWidget>

class QHBoxLayout;

// Province, city and district boxes over the community's area catalogue.
// Each level is asked for in the background when the level above changes;
// the first show asks for the provinces.
class CAreaWidget : public QWidget
{
    Q_OBJECT

public:
    using Combo = CComboBoxStyle<qss_combobox_ffffff>;

    explicit CAreaWidget(QWidget* parent = nullptr);

    // The ids to preselect; the province box is refilled from its cache at once.
    void setSelectedAreas(int province, int city, int district);
    // The chosen ids; 0 where a box shows its placeholder.
    void getSelectedAreas(int* province, int* city, int* district) const;
    void getSelectedAreaNames(QString& province, QString& city, QString& district) const;
    void setComboBoxSize(int width, int height);

    Combo* comboBoxprovince = nullptr;
    Combo* comboBoxcity = nullptr;
    Combo* comboBoxregion = nullptr;

signals:
    void sgAreaChange();

public slots:
    void on_apiGetAreas_finished(void* response);
    void onUpdateCityList(int index);
    void onUpdateRegionList(int index);
    void onSetRegionTips(int index);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void requestAreas(int grade, int parentId);
    static int fill(Combo* box, const QString& placeholder, const QMap<int, AreaInfo>& cache, int wanted);
    void fillProvinces();
    void fillCities();
    void fillDistricts();
    static int idAt(const Combo* box, int index);

    QHBoxLayout* horizontalLayout = nullptr;
    QMap<int, AreaInfo> m_provinces;
    QMap<int, AreaInfo> m_cities;
    QMap<int, AreaInfo> m_districts;
    int m_province = 0;
    int m_city = 0;
    int m_district = 0;
    bool m_provincesRequested = false;
};
