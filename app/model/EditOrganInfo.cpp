/*
 * Builds the map for edited company information, leaving out texts, areas and two lists that are
 * not filled in.
 */
#include "EditOrganInfo.h"

QVariantMap EditOrganInfo::toMap() const
{
    MapFields::Writer w;
    auto text = [&w](const char* key, const QString& value) {
        if (!value.isEmpty())
            w(key, value);
    };
    // Zero and negative area numbers are skipped: province 0 with city 12 adds just city.
    auto area = [&w](const char* key, int value) {
        if (value > 0)
            w(key, value);
    };
    text("organName", organName);
    text("organAbbr", organAbbr);
    text("logoPath", logoPath);
    area("province", province);
    area("city", city);
    area("district", district);
    text("address", address);
    text("telephone", telephone);
    text("organTypes", organTypes);
    text("businessLicence", businessLicence);
    text("introduction", introduction);
    // Passed without a test, as is organPhotoList, so 0 and an empty list reach the writer too.
    w("isCertified", isCertified);
    w("organPhotoList", organPhotoList);
    if (!organCategoryList.isEmpty())
        w("organCategoryList", organCategoryList);
    if (!organVehicleList.isEmpty())
        w("organVehicleList", organVehicleList);
    return w.map;
}
