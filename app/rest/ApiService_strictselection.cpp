#include "ApiService.h"

#include "StrictSelectionInfo.h"

void ApiService::getStrictSelectionInfo(int organId, ApiResponse<StrictSelectionInfo>* reply)
{
    // One id, although the server names the key in the plural.
    QVariantMap params { { QStringLiteral("organIds"), organId } };
    request<StrictSelectionInfo>(
        QStringLiteral("tks2/osss003"), params, QStringLiteral("result"), reply, DefaultAttempts, DefaultTimeout);
}
