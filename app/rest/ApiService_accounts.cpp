// The signed-in user's account, the company information, employees, receive
// addresses, organisation labels, competitors and developed organisations.
#include "ApiService.h"

#include "EmployeeAccountBody.h"
#include "EmployeeParam.h"
#include "EndpointParams.h"
#include "FindCompetitorOrganBody.h"
#include "LoginRespBody.h"
#include "OfflineOrganBody.h"
#include "OrganCompetitorBody.h"
#include "OrganCustomBody.h"
#include "OrganEmployeeBody.h"
#include "OrganLabel.h"
#include "OrganLabelListBody.h"
#include "OrganReceiveAddressBody.h"
#include "OrganReceiveAddressListBody.h"
#include "ReceiveAddressParam.h"

using namespace EndpointParams;

void ApiService::resetPassword(const QString& bindPhone, const QString& passWord, const QString& verId,
    const QString& vcode, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oum104"),
        {
            { QStringLiteral("bindPhone"), bindPhone },
            { QStringLiteral("passWord"), passWord },
            { QStringLiteral("verId"), verId },
            { QStringLiteral("vcode"), vcode },
        },
        reply);
}

void ApiService::bindPhoneNumber(
    const QString& bindPhone, const QString& vcode, const QString& verId, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oum105"),
        { { QStringLiteral("bindPhone"), bindPhone }, { QStringLiteral("vcode"), vcode },
            { QStringLiteral("verId"), verId } },
        reply);
}

void ApiService::updateUserInfo(const QString& avatar, const QString& staffName, const QString& nickName,
    const QString& telephone, const QString& remarks, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oum106"),
        {
            { QStringLiteral("avatar"), avatar },
            { QStringLiteral("staffName"), staffName },
            { QStringLiteral("nickName"), nickName },
            { QStringLiteral("telephone"), telephone },
            { QStringLiteral("remarks"), remarks },
        },
        reply);
}

void ApiService::checkVerificationCode(
    const QString& userName, const QString& vcode, const QString& verId, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oum107"),
        { { QStringLiteral("userName"), userName }, { QStringLiteral("vcode"), vcode },
            { QStringLiteral("verId"), verId } },
        reply);
}

void ApiService::getInvitationCode(ApiResponse<QString>* reply)
{
    QVariantMap params;
    requestValue(QStringLiteral("tks2/oum601"), params, QStringLiteral("invitationCode"), reply, false);
}

void ApiService::updateOrganInfo(const IMapConvertible& organ, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/oum203"), organ.toMap(), reply);
}

void ApiService::completeOrganInfo(
    const QString& userId, int organId, const IMapConvertible& organ, ApiResponse<LoginRespBody>* reply)
{
    QVariantMap params = organ.toMap();
    params.insert(QStringLiteral("userId"), userId);
    params.insert(QStringLiteral("organId"), organId);
    send(QStringLiteral("tks2/oum207"), params, reply);
}

void ApiService::getOfflineOrgans(ApiResponse<OfflineOrganBody>* reply)
{
    send(QStringLiteral("tks2/oum609"), {}, reply);
}

void ApiService::getOrganEmployeeAccounts(int queryOrganID, ApiResponse<OrganEmployeeBody>* reply)
{
    send(QStringLiteral("tks2/oum301"), { { QStringLiteral("queryOrganID"), queryOrganID } }, reply);
}

void ApiService::getEmployeeDetail(int employeeID, ApiResponse<EmployeeAccountBody>* reply)
{
    send(QStringLiteral("tks2/oum302"), { { QStringLiteral("employeeID"), employeeID } }, reply);
}

void ApiService::addEmployee(const EmployeeParam& employee, ApiResponse<int>* reply)
{
    QVariantMap params = employee.toMap();
    requestValue(QStringLiteral("tks2/oum303"), params, QStringLiteral("employeeID"), reply, false);
}

void ApiService::updateEmployee(const EmployeeParam& employee, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/oum304"), employee.toMap(), reply);
}

void ApiService::postEmployeeOum305(int employeeID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oum305"), { { QStringLiteral("employeeID"), employeeID } }, reply);
}

void ApiService::setEmployeeUnion(int employeeID, int unionID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oum308"),
        { { QStringLiteral("employeeID"), employeeID }, { QStringLiteral("unionID"), unionID } }, reply);
}

void ApiService::postEmployeeOum309(int employeeID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oum309"), { { QStringLiteral("employeeID"), employeeID } }, reply);
}

void ApiService::setEmployeeStatus(int employeeID, int status, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/oum311"),
        { { QStringLiteral("employeeID"), employeeID }, { QStringLiteral("status"), status } }, reply);
}

void ApiService::postEmployeeOum312(int employeeID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/oum312"), { { QStringLiteral("employeeID"), employeeID } }, reply);
}

void ApiService::setEmployeeAccount(int employeeID, const QString& bindPhone, const QString& userName,
    const QString& passWord, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/oum313"),
        {
            { QStringLiteral("employeeID"), employeeID },
            { QStringLiteral("bindPhone"), bindPhone },
            { QStringLiteral("userName"), userName },
            { QStringLiteral("passWord"), passWord },
        },
        reply);
}

void ApiService::getReceiveAddresses(ApiResponse<OrganReceiveAddressListBody>* reply)
{
    send(QStringLiteral("oum401"), {}, reply);
}

void ApiService::getReceiveAddress(int receiveAddressId, ApiResponse<OrganReceiveAddressBody>* reply)
{
    send(QStringLiteral("oum402"), { { QStringLiteral("receiveAddressId"), receiveAddressId } }, reply);
}

void ApiService::addReceiveAddress(const ReceiveAddressParam& address, ApiResponse<int>* reply)
{
    QVariantMap params = address.toMap();
    requestValue(QStringLiteral("oum403"), params, QStringLiteral("receiveAddressId"), reply, false);
}

void ApiService::updateReceiveAddress(
    int receiveAddressId, const ReceiveAddressParam& address, ApiResponse<void*>* reply)
{
    QVariantMap params = address.toMap();
    params.insert(QStringLiteral("receiveAddressId"), receiveAddressId);
    send(QStringLiteral("oum404"), params, reply);
}

void ApiService::submitReceiveAddress405(int receiveAddressId, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oum405"), { { QStringLiteral("receiveAddressId"), receiveAddressId } }, reply);
}

void ApiService::submitReceiveAddress406(int receiveAddressId, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oum406"), { { QStringLiteral("receiveAddressId"), receiveAddressId } }, reply);
}

void ApiService::addOrganLabel(const OrganLabel& label, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oum501"), { { QStringLiteral("organLabel"), label.toMap() } }, reply);
}

void ApiService::getOrganLabels(ApiResponse<OrganLabelListBody>* reply)
{
    send(QStringLiteral("oum502"), {}, reply);
}

void ApiService::updateOrganLabel(const OrganLabel& label, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oum503"), { { QStringLiteral("organLabel"), label.toMap() } }, reply);
}

void ApiService::submitOrganLabel504(int labelID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oum504"), { { QStringLiteral("labelID"), labelID } }, reply);
}

void ApiService::getDevelopedOrgans(ApiResponse<OrganCustomBody>* reply)
{
    send(QStringLiteral("tks2/oum602"), {}, reply);
}

void ApiService::getCompetitors(ApiResponse<OrganCompetitorBody>* reply)
{
    send(QStringLiteral("oum603"), {}, reply);
}

void ApiService::addCompetitor(int competeOrganID, const QString& competePhone, ApiResponse<void*>* reply)
{
    QVariantMap params;
    insertIfPositive(params, QStringLiteral("competeOrganID"), competeOrganID);
    params.insert(QStringLiteral("competePhone"), competePhone);
    send(QStringLiteral("oum604"), params, reply);
}

void ApiService::submitCompetitor605(int id, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oum605"), { { QStringLiteral("id"), id } }, reply);
}

void ApiService::submitDevelopedOrgan606(int developedOrganID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/oum606"), { { QStringLiteral("developedOrganID"), developedOrganID } }, reply);
}

void ApiService::findCompetitorOrgans(const QString& keyWord, ApiResponse<FindCompetitorOrganBody>* reply)
{
    send(QStringLiteral("tks2/oum607"), { { QStringLiteral("keyWord"), keyWord } }, reply);
}
