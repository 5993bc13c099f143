/*
 * Helpers for forms that load settings and makers and let the user pick car series. They hold no
 * state of their own: the chosen list belongs to the caller and is passed into each call that
 * reads or changes it. Settings flow from a finished reply through takeAppConfig, whose result
 * carries what initStorage needs. Adding or removing a series changes only the list, so the caller
 * has to run showCarSeries afterwards to bring the table up to date.
 */
#include "OrganForm.h"

#include "CFriendDataBaseModel.h"
#include "CHVMessageBox.h"
#include "HVOssInterface.h"

#include <QtDebug>

#include <algorithm>
#include <memory>

namespace {

const QString kSeriesTitle = QStringLiteral("企业信息");

void warnOver(QWidget* parent, const QString& title, const QString& text)
{
    CHVMessageBox::warning(parent, title, text, CHVMessageBox::Ok, CHVMessageBox::NoButton, true);
}

} // namespace

// The cast from void* is unchecked, so response must be null or the ApiResponse<ConfigBody> that
// startAppConfigRequest allocated. The unique_ptr deletes it on every return path; the caller must
// not use the pointer again.
std::optional<ConfigBody> takeAppConfig(void* response)
{
    std::unique_ptr<ApiResponse<ConfigBody>> reply(static_cast<ApiResponse<ConfigBody>*>(response));
    if (!reply)
        return std::nullopt;
    if (!reply->isSuccess()) {
        qInfo().noquote() << QStringLiteral("获取应用配置失败！,错误信息：%1").arg(reply->getReturnMsg());
        return std::nullopt;
    }
    return reply->body;
}

bool initStorage(const OssInfo& oss)
{
    // The credentials are never logged and never written anywhere.
    return HVOssInterface::GetInstance()->InitOss(
        oss.endpoint, oss.accessKeyId, oss.accessKeySecret, oss.bucketName, oss.imgServer);
}

// Makers with equal pyf keep their incoming order: B1, A1, B2 becomes A1, B1, B2.
void sortMakers(QList<MakerInfo>& makers)
{
    std::stable_sort(
        makers.begin(), makers.end(), [](const MakerInfo& a, const MakerInfo& b) { return a.pyf < b.pyf; });
}

// The request stored its makeID in the reply's context. If the user picks maker 12 and then 15,
// the late reply for 12 compares "12" with "15" and is turned down.
bool isCurrentMakerReply(const ApiResponse<SeriesListBody>& reply, const QString& currentMakeID)
{
    return reply.context.value(QStringLiteral("makeID")).toString() == currentMakeID;
}

QString wholeCarRange()
{
    return QStringLiteral("全车系");
}

// choice is taken by value because its brandID is filled in before it is stored.
bool addCarSeries(
    QWidget* parent, QList<OrganVehicleInfo>& chosen, const QList<MakerInfo>& makers, OrganVehicleInfo choice)
{
    const QString whole = wholeCarRange();
    const auto ofMaker = [&](const OrganVehicleInfo& v) { return v.makeID == choice.makeID; };
    // A whole range is recognised by its series name, not by an id, so callers must use the text
    // of wholeCarRange() for it.
    const bool hasWhole = std::any_of(
        chosen.cbegin(), chosen.cend(), [&](const OrganVehicleInfo& v) { return ofMaker(v) && v.seriesName == whole; });
    bool changed = false;
    if (choice.seriesName == whole) {
        if (hasWhole) {
            warnOver(parent, kSeriesTitle, QStringLiteral("您已选择了该厂商的全车系，请重新选择！"));
            return false;
        }
        // The user is asked only when there are entries to lose; any answer but Yes leaves the
        // list untouched.
        if (std::any_of(chosen.cbegin(), chosen.cend(), ofMaker)) {
            const auto answer = CHVMessageBox::question(parent, kSeriesTitle,
                QStringLiteral("选择全车系，该厂商的其他车系将会被清除，确认选择？"),
                CHVMessageBox::Yes | CHVMessageBox::Cancel, CHVMessageBox::NoButton, true, false, nullptr);
            if (answer != CHVMessageBox::Yes)
                return false;
            chosen.erase(std::remove_if(chosen.begin(), chosen.end(), ofMaker), chosen.end());
            changed = true;
        }
    } else if (hasWhole) {
        warnOver(parent, kSeriesTitle, QStringLiteral("您已选择了全车系，包含当前选择的车系！"));
        return false;
    }
    // This test compares names, while the maker tests above compare ids.
    const bool duplicate = std::any_of(chosen.cbegin(), chosen.cend(),
        [&](const OrganVehicleInfo& v) { return v.makeName == choice.makeName && v.seriesName == choice.seriesName; });
    if (duplicate) {
        warnOver(parent, QStringLiteral("企业"), QStringLiteral("您已经添加了该车系！"));
        // Not simply false: the erase above may already have altered the list, and the caller must
        // hear of it.
        return changed;
    }
    // Maker ids are numbers here and text in choice, hence the conversion. Without a match,
    // brandID stays as the caller passed it.
    for (const MakerInfo& maker : makers)
        if (QString::number(maker.makeID) == choice.makeID)
            choice.brandID = QString::number(maker.brandID);
    chosen.append(choice);
    return true;
}

void removeCarSeries(QList<OrganVehicleInfo>& chosen, const QString& makerId, const QString& seriesId)
{
    for (int i = 0; i < chosen.size(); ++i) {
        // Both ids must match, and returning right after removeAt() means the shifted indexes are
        // never used.
        if (chosen.at(i).makeID == makerId && chosen.at(i).seriesID == seriesId) {
            chosen.removeAt(i);
            return;
        }
    }
}

void showCarSeries(CFriendDataBaseModel* model, const QList<OrganVehicleInfo>& chosen)
{
    model->clearRowDatas();
    // Columns 3 and 4, counted from 0, carry the id pair that removeCarSeries expects.
    for (const OrganVehicleInfo& vehicle : chosen)
        model->appendRowData({ vehicle.makeName, vehicle.seriesName, QString(), vehicle.makeID, vehicle.seriesID });
}
