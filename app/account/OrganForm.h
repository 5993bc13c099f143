#pragma once

#include "ApiResponse.h"
#include "ApiService.h"
#include "BackgroundWorker.h"
#include "ConfigBody.h"
#include "MakerInfo.h"
#include "OrganVehicleInfo.h"
#include "SeriesListBody.h"

#include <QList>
#include <QString>

#include <optional>

class CFriendDataBaseModel;
class QWidget;

// What the registration window and the organisation-completion window share:
// the application configuration, the makers and their car series, and the
// rules of the main car series an organisation picks.

// Asks for the application configuration on the pool; the receiver's slot
// gets the reply.
template <typename Receiver> void startAppConfigRequest(Receiver* receiver, void (Receiver::*slot)(void*))
{
    BackgroundWorker::instance()->start(
        []() -> void* {
            auto* reply = new ApiResponse<ConfigBody>;
            ApiService::instance()->getAppConfig(reply);
            return reply;
        },
        receiver, slot);
}

// The configuration of a finished reply, which this takes over; nothing (the
// failure logged) when the call failed.
std::optional<ConfigBody> takeAppConfig(void* response);

// Hands the storage settings to the storage client, and nowhere else; false
// when it refuses them.
bool initStorage(const OssInfo& oss);

// Makers in the order the boxes list them: by pinyin initial, stable.
void sortMakers(QList<MakerInfo>& makers);

// Asks for the series of maker makeID on the pool; the reply remembers the
// maker (see isCurrentMakerReply) and goes to the receiver's slot.
template <typename Receiver>
void startCarSeriesRequest(const QString& makeID, Receiver* receiver, void (Receiver::*slot)(void*))
{
    BackgroundWorker::instance()->start(
        [makeID]() -> void* {
            auto* reply = new ApiResponse<SeriesListBody>;
            reply->context.insert(QStringLiteral("makeID"), makeID);
            ApiService::instance()->getCarSeries(makeID, reply);
            return reply;
        },
        receiver, slot);
}

// False for the series of a maker chosen before the current one: they would
// be filed under the wrong maker.
bool isCurrentMakerReply(const ApiResponse<SeriesListBody>& reply, const QString& currentMakeID);

// The name of a maker's whole range in the series box and in the list.
QString wholeCarRange();

// Adds choice (maker and series ids and names) to chosen, its brand taken
// from makers. A maker's whole range is chosen once and replaces, when the
// user agrees, that maker's other series; a series under a chosen whole range
// or one chosen before is refused. Messages show over parent. True when
// chosen changed.
bool addCarSeries(
    QWidget* parent, QList<OrganVehicleInfo>& chosen, const QList<MakerInfo>& makers, OrganVehicleInfo choice);

// Removes the first entry of maker makerId and series seriesId.
void removeCarSeries(QList<OrganVehicleInfo>& chosen, const QString& makerId, const QString& seriesId);

// The rows of the car-series table: maker, series, an empty cell, maker id
// and series id per entry.
void showCarSeries(CFriendDataBaseModel* model, const QList<OrganVehicleInfo>& chosen);
