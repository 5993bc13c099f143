/*
 * Chains three combo boxes so that a choice in one loads the next. A box's change signal starts a
 * background request, and on_apiGetAreas_finished caches the reply and refills the matching box.
 * Selecting an entry there fires that box's own signal, which carries the chain on. The ids in
 * m_province, m_city and m_district are looked up at each refill, so they may be set before the
 * lists arrive. Index 0 of a filled box is its placeholder.
 */
#include "CAreaWidget.h"

#include "ApiResponse.h"
#include "ApiService.h"
#include "AreaBody.h"
#include "BackgroundWorker.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QtDebug>

#include <memory>

namespace {

// The grade goes out with a request and comes back in the reply's context, where it decides which
// box is filled.
constexpr int kProvinceGrade = 2;
constexpr int kCityGrade = 3;
constexpr int kDistrictGrade = 4;

const char* const kBoxStyle
    = "QComboBox{background:#F9FAFC;border:1px solid #d3dce6;color:#222222;font-size:14px;}"
      "QComboBox:focus,QComboBox:on{background:#ffffff;border:1px solid #20a0ff;}"
      "QComboBox:disabled{background:#f3f5f7;border:1px solid #d3dce6;color:#c9d0d5;}"
      "QComboBox::drop-down{width:24px;margin:3px 0px 3px 0px;border:0px;"
      "border-image:url(:/Resources/login/drop-down_nor.png);}"
      "QComboBox::drop-down:hover{border-image:url(:/Resources/login/drop-down_hover.png);}"
      "QComboBox::drop-down:pressed{border-image:url(:/Resources/login/drop-down_press.png);}"
      "QComboBox::down-arrow{image:none;}";

} // namespace

CAreaWidget::CAreaWidget(QWidget* parent)
    : QWidget(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CAreaWidget"));
    resize(253, 30);
    setMinimumSize(0, 30);
    setMaximumSize(QWIDGETSIZE_MAX, 30);
    setWindowTitle(QStringLiteral("CAreaWidget"));
    horizontalLayout = new QHBoxLayout(this);
    horizontalLayout->setSpacing(5);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    auto makeBox = [this](const char* name) {
        auto* box = new Combo(this);
        box->setObjectName(QString::fromLatin1(name));
        box->setMinimumSize(0, 30);
        box->setMaximumSize(QWIDGETSIZE_MAX, 30);
        box->setCursor(Qt::PointingHandCursor);
        box->setFocusPolicy(Qt::NoFocus);
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setStyleSheet(QString::fromLatin1(kBoxStyle));
        horizontalLayout->addWidget(box);
        return box;
    };
    comboBoxprovince = makeBox("comboBoxprovince");
    comboBoxcity = makeBox("comboBoxcity");
    comboBoxregion = makeBox("comboBoxregion");
    // The slots also touch the boxes below the one that changed, so the connections wait until all
    // three exist.
    connect(comboBoxprovince, qOverload<int>(&QComboBox::currentIndexChanged), this, &CAreaWidget::onUpdateCityList);
    connect(comboBoxcity, qOverload<int>(&QComboBox::currentIndexChanged), this, &CAreaWidget::onUpdateRegionList);
    connect(comboBoxregion, qOverload<int>(&QComboBox::currentIndexChanged), this, &CAreaWidget::onSetRegionTips);
}

// Refilling the province box starts the chain: its signal requests the cities, and their reply
// selects the stored city and requests the districts in turn.
void CAreaWidget::setSelectedAreas(int province, int city, int district)
{
    m_province = province;
    m_city = city;
    m_district = district;
    fillProvinces();
}

int CAreaWidget::idAt(const Combo* box, int index)
{
    // The placeholder is inserted without data, so its id reads as 0, the same as for an index of
    // -1.
    return index < 0 ? 0 : box->itemData(index, Qt::UserRole).toInt();
}

void CAreaWidget::getSelectedAreas(int* province, int* city, int* district) const
{
    // Each pointer may be null when the caller does not need that level.
    if (province)
        *province = idAt(comboBoxprovince, comboBoxprovince->currentIndex());
    if (city)
        *city = idAt(comboBoxcity, comboBoxcity->currentIndex());
    if (district)
        *district = idAt(comboBoxregion, comboBoxregion->currentIndex());
}

void CAreaWidget::getSelectedAreaNames(QString& province, QString& city, QString& district) const
{
    province = comboBoxprovince->currentText();
    city = comboBoxcity->currentText();
    district = comboBoxregion->currentText();
}

void CAreaWidget::setComboBoxSize(int width, int height)
{
    // The 10 pixels are the two gaps of 5 between the boxes: a width of 310 gives each box 100.
    const int each = (width - 10) / 3;
    for (Combo* box : { comboBoxprovince, comboBoxcity, comboBoxregion })
        box->setFixedSize(each, height);
}

void CAreaWidget::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_provincesRequested) {
        // Set as the request goes out, so a second show before the reply does not ask again.
        m_provincesRequested = true;
        requestAreas(kProvinceGrade, 0);
    } else {
        // Selects the stored province again and so runs the chain once more from the cached
        // provinces.
        fillProvinces();
    }
}

void CAreaWidget::requestAreas(int grade, int parentId)
{
    // The job captures plain numbers and not the widget. It stores them in the reply because the
    // handler cannot otherwise tell which request is being answered.
    BackgroundWorker::instance()->start(
        [grade, parentId]() -> void* {
            auto* reply = new ApiResponse<AreaBody>;
            reply->context.insert(QStringLiteral("grade"), grade);
            reply->context.insert(QStringLiteral("parentID"), parentId);
            ApiService::instance()->getAreas(grade, parentId, reply);
            return reply;
        },
        this, &CAreaWidget::on_apiGetAreas_finished);
}

void CAreaWidget::on_apiGetAreas_finished(void* response)
{
    // Takes ownership of the object allocated in requestAreas, so it is freed whichever return is
    // taken. The cast relies on both places naming the same type.
    std::unique_ptr<ApiResponse<AreaBody>> reply(static_cast<ApiResponse<AreaBody>*>(response));
    if (!reply)
        return;
    if (!reply->isSuccess()) {
        qCritical().noquote() << QStringLiteral("获取区域失败，原因：%1").arg(reply->getReturnMsg());
        return;
    }
    const int grade = reply->context.value(QStringLiteral("grade")).toInt();
    const int parentId = reply->context.value(QStringLiteral("parentID")).toInt();
    // The map is keyed by id, so a box lists its areas in ascending id order and a repeated id
    // keeps the last entry.
    auto load = [&reply](QMap<int, AreaInfo>& cache) {
        cache.clear();
        for (const AreaInfo& area : reply->body.areaList)
            cache.insert(area.id, area);
    };
    // Replies may come back out of order: one for a parent that is no longer
    // chosen would fill the box with another province's cities.
    switch (grade) {
    case kProvinceGrade:
        load(m_provinces);
        fillProvinces();
        break;
    case kCityGrade:
        // Checked before the cache is touched, so a dropped reply leaves the current cities in
        // place.
        if (parentId != idAt(comboBoxprovince, comboBoxprovince->currentIndex()))
            return;
        load(m_cities);
        fillCities();
        break;
    case kDistrictGrade:
        if (parentId != idAt(comboBoxcity, comboBoxcity->currentIndex()))
            return;
        load(m_districts);
        fillDistricts();
        break;
    default:
        break;
    }
}

// Rebuilds a box with its signals blocked and returns the index to select, or 0 when the wanted id
// is not cached. With cached ids 3, 5 and 9, a wanted 5 returns 2.
int CAreaWidget::fill(Combo* box, const QString& placeholder, const QMap<int, AreaInfo>& cache, int wanted)
{
    const QSignalBlocker blocker(box);
    box->clear();
    box->insertItem(0, placeholder);
    int wantedIndex = 0;
    int index = 1;
    for (auto it = cache.cbegin(); it != cache.cend(); ++it, ++index) {
        box->insertItem(index, it->name, it->id);
        if (it->id == wanted)
            wantedIndex = index;
    }
    // Leaving the box at -1 makes the caller's setCurrentIndex a real change, so the signal fires
    // even when the same entry is selected again.
    box->setCurrentIndex(-1);
    return wantedIndex;
}

void CAreaWidget::fillProvinces()
{
    const int index = fill(comboBoxprovince, QStringLiteral("省"), m_provinces, m_province);
    comboBoxprovince->setCurrentIndex(index);
}

void CAreaWidget::fillCities()
{
    int index = fill(comboBoxcity, QStringLiteral("市"), m_cities, m_city);
    // Two entries are the placeholder and a single city, so that city is selected whatever m_city
    // holds, and its districts are loaded.
    if (comboBoxcity->count() == 2)
        index = 1;
    comboBoxcity->setCurrentIndex(index);
}

void CAreaWidget::fillDistricts()
{
    const int index = fill(comboBoxregion, QStringLiteral("区/县"), m_districts, m_district);
    comboBoxregion->setCurrentIndex(index);
}

void CAreaWidget::onUpdateCityList(int index)
{
    if (index > 0) {
        comboBoxcity->setEnabled(true);
        const int id = idAt(comboBoxprovince, index);
        comboBoxprovince->setToolTip(comboBoxprovince->currentText());
        // The district box stays disabled until onUpdateRegionList sees a chosen city.
        comboBoxregion->setEnabled(false);
        if (id > 0)
            requestAreas(kCityGrade, id);
        return;
    }
    comboBoxcity->setEnabled(false);
    // Signals are not blocked here, so emptying and refilling the city box also runs
    // onUpdateRegionList.
    comboBoxcity->clear();
    comboBoxcity->insertItem(0, QStringLiteral("市"));
    comboBoxregion->clear();
    comboBoxregion->insertItem(0, QStringLiteral("区/县"));
    comboBoxregion->setEnabled(false);
}

// Repeats the step one level down: a chosen city requests its districts, while the placeholder or
// an empty box resets the district box.
void CAreaWidget::onUpdateRegionList(int index)
{
    if (index > 0) {
        comboBoxregion->setEnabled(true);
        const int id = idAt(comboBoxcity, index);
        comboBoxcity->setToolTip(comboBoxcity->currentText());
        if (id > 0)
            requestAreas(kDistrictGrade, id);
        return;
    }
    comboBoxregion->setEnabled(false);
    comboBoxregion->clear();
    comboBoxregion->insertItem(0, QStringLiteral("区/县"));
}

// Only the district box leads here, so listeners learn of a new province or city when that box is
// reset or refilled. One choice higher up can therefore emit sgAreaChange more than once.
void CAreaWidget::onSetRegionTips(int index)
{
    Q_UNUSED(index);
    comboBoxregion->setToolTip(comboBoxregion->currentText());
    emit sgAreaChange();
}
