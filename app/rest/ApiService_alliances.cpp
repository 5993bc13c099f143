// Alliances ("unions" in the service's keys) and their organisations, and the
// bank and payment accounts of an organisation.
#include "ApiService.h"

#include "AccountInfo.h"
#include "AccountInfoBody.h"
#include "AddressBookBody.h"
#include "ApplyBody.h"
#include "EndpointParams.h"
#include "OrganDetailsBody.h"
#include "OrganHomeBody.h"
#include "UnionDetailBody.h"
#include "UnionOrganInfoBody.h"
#include "UnionOrganListBody.h"
#include "WorkRoleBody.h"

using namespace EndpointParams;

void ApiService::createUnion(const QString& logoPath, const QString& introduction, const QString& telephone,
    const QString& unionName, int unionType, ApiResponse<int>* reply)
{
    QVariantMap params {
        { QStringLiteral("logoPath"), logoPath },
        { QStringLiteral("introduction"), introduction },
        { QStringLiteral("telephone"), telephone },
        { QStringLiteral("unionName"), unionName },
        { QStringLiteral("unionType"), unionType },
    };
    requestValue(QStringLiteral("unm001"), params, QStringLiteral("unionID"), reply, false);
}

void ApiService::updateUnion(int unionID, const QString& unionName, const QString& logoPath,
    const QString& introduction, const QString& telephone, const QString& unionPicture, ApiResponse<void*>* reply)
{
    send(QStringLiteral("unm002"),
        {
            { QStringLiteral("unionID"), unionID },
            { QStringLiteral("logoPath"), logoPath },
            { QStringLiteral("introduction"), introduction },
            { QStringLiteral("telephone"), telephone },
            { QStringLiteral("unionName"), unionName },
            { QStringLiteral("unionPicture"), unionPicture },
        },
        reply);
}

void ApiService::queryUnionOrgans(const QString& keyword, int unionID, ApiResponse<UnionOrganInfoBody>* reply)
{
    send(QStringLiteral("tks2/unm003"),
        { { QStringLiteral("keyword"), keyword }, { QStringLiteral("unionID"), unionID } }, reply);
}

void ApiService::submitUnionOrgans005(const QList<int>& organIDs, int unionID, ApiResponse<int>* reply)
{
    QVariantMap params { { QStringLiteral("organIDs"), intList(organIDs) }, { QStringLiteral("unionID"), unionID } };
    requestValue(QStringLiteral("tks2/unm005"), params, QStringLiteral("count"), reply, false);
}

void ApiService::lookupUnionOrgans(const QString& keyword, int unionID, ApiResponse<UnionOrganInfoBody>* reply)
{
    send(QStringLiteral("tks2/unm006"),
        { { QStringLiteral("keyword"), keyword }, { QStringLiteral("unionID"), unionID } }, reply);
}

void ApiService::addUnionMakeOrgan007(int toOrganID, int unionID, const QString& makeID, ApiResponse<int>* reply)
{
    QVariantMap params {
        { QStringLiteral("toOrganID"), toOrganID },
        { QStringLiteral("unionID"), unionID },
        { QStringLiteral("makeID"), makeID },
    };
    requestValue(QStringLiteral("unm007"), params, QStringLiteral("id"), reply, false);
}

void ApiService::submitUnionOrgans008(const QList<int>& organIDs, int unionID, ApiResponse<int>* reply)
{
    QVariantMap params { { QStringLiteral("organIDs"), intList(organIDs) }, { QStringLiteral("unionID"), unionID } };
    requestValue(QStringLiteral("tks2/unm008"), params, QStringLiteral("count"), reply, false);
}

void ApiService::submitUnionOrgan009(int toOrganID, int unionID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("unm009"),
        { { QStringLiteral("toOrganID"), toOrganID }, { QStringLiteral("unionID"), unionID } }, reply);
}

void ApiService::handleUnion010(int unionID, int handleType, ApiResponse<void*>* reply)
{
    send(QStringLiteral("unm010"),
        { { QStringLiteral("unionID"), unionID }, { QStringLiteral("handleType"), handleType } }, reply);
}

void ApiService::getUnion011(int unionID, ApiResponse<QVariantMap>* reply)
{
    send(QStringLiteral("unm011"), { { QStringLiteral("unionID"), unionID } }, reply);
}

void ApiService::searchUnion013(const QString& keyword, int unionID, ApiResponse<QVariantMap>* reply)
{
    send(QStringLiteral("unm013"), { { QStringLiteral("keyword"), keyword }, { QStringLiteral("unionID"), unionID } },
        reply);
}

void ApiService::searchUnion014(const QString& keyword, int unionID, ApiResponse<QVariantMap>* reply)
{
    send(QStringLiteral("unm014"), { { QStringLiteral("keyword"), keyword }, { QStringLiteral("unionID"), unionID } },
        reply);
}

void ApiService::getUnionDetail(int unionID, bool queryUnionMember, bool queryUnionFriend, bool queryUnionVehicle,
    const QString& makeName, bool queryLabel, int pagesize, ApiResponse<UnionDetailBody>* reply)
{
    QVariantMap params {
        { QStringLiteral("unionID"), unionID },
        { QStringLiteral("queryUnionMember"), queryUnionMember },
        { QStringLiteral("queryUnionFriend"), queryUnionFriend },
        { QStringLiteral("queryUnionVehicle"), queryUnionVehicle },
        { QStringLiteral("makeName"), makeName },
        { QStringLiteral("queryLabel"), queryLabel },
    };
    insertIfPositive(params, QStringLiteral("pagesize"), pagesize);
    send(QStringLiteral("tks2/unm015"), params, reply);
}

void ApiService::findUnionAddressBooks016(const QStringList& phones, int unionID, ApiResponse<AddressBookBody>* reply)
{
    send(QStringLiteral("tks2/unm016"),
        { { QStringLiteral("phones"), textList(phones) }, { QStringLiteral("unionID"), unionID } }, reply);
}

void ApiService::getUnions(int listType, ApiResponse<QVariantMap>* reply)
{
    send(QStringLiteral("tks2/unm017"), { { QStringLiteral("listType"), listType } }, reply);
}

void ApiService::addUnionMakeOrgan(int toOrganID, int unionID, const QString& makeID, ApiResponse<int>* reply)
{
    QVariantMap params {
        { QStringLiteral("toOrganID"), toOrganID },
        { QStringLiteral("unionID"), unionID },
        { QStringLiteral("makeID"), makeID },
    };
    requestValue(QStringLiteral("unm018"), params, QStringLiteral("id"), reply, false);
}

void ApiService::submitUnionUser019(int unionID, int toUserID, ApiResponse<void*>* reply)
{
    send(QStringLiteral("unm019"), { { QStringLiteral("unionID"), unionID }, { QStringLiteral("toUserID"), toUserID } },
        reply);
}

void ApiService::findUnionAddressBooks020(int unionID, const QStringList& phones, ApiResponse<AddressBookBody>* reply)
{
    send(QStringLiteral("unm020"),
        { { QStringLiteral("unionID"), unionID }, { QStringLiteral("phones"), textList(phones) } }, reply);
}

void ApiService::getUnionWorkRole(ApiResponse<WorkRoleBody>* reply)
{
    send(QStringLiteral("tks2/unm021"), {}, reply);
}

void ApiService::getUnionCount022(int unionID, ApiResponse<int>* reply)
{
    QVariantMap params { { QStringLiteral("unionID"), unionID } };
    requestValue(QStringLiteral("tks2/unm022"), params, QStringLiteral("count"), reply, false);
}

void ApiService::searchUnionOrgans024(int unionID, const QString& keyword, ApiResponse<UnionOrganListBody>* reply)
{
    send(QStringLiteral("unm024"), { { QStringLiteral("unionID"), unionID }, { QStringLiteral("keyword"), keyword } },
        reply);
}

void ApiService::getUnionApplies(ApiResponse<ApplyBody>* reply)
{
    send(QStringLiteral("unm025"), {}, reply);
}

void ApiService::queryUnionMakeOrgan026(int unionID, int toOrganID, int makeID, ApiResponse<QVariantMap>* reply)
{
    send(QStringLiteral("unm026"),
        {
            { QStringLiteral("unionID"), unionID },
            { QStringLiteral("toOrganID"), toOrganID },
            { QStringLiteral("makeID"), makeID },
        },
        reply);
}

void ApiService::submitUnionMakeOrgan027(
    int unionID, int toOrganID, const QString& makeID, int type, ApiResponse<void*>* reply)
{
    send(QStringLiteral("tks2/unm027"),
        {
            { QStringLiteral("unionID"), unionID },
            { QStringLiteral("toOrganID"), toOrganID },
            { QStringLiteral("makeID"), makeID },
            { QStringLiteral("type"), type },
        },
        reply);
}

void ApiService::getUnionMakeOrgans(int makeID, int unionID, ApiResponse<OrganDetailsBody>* reply)
{
    send(QStringLiteral("tks2/unm029"),
        { { QStringLiteral("unionID"), unionID }, { QStringLiteral("makeID"), makeID } }, reply);
}

void ApiService::getUnionOrganHome(int unionID, int queryOrganId, bool queryOrgan, bool queryEmployee, bool queryMain,
    bool queryVehicle, ApiResponse<OrganHomeBody>* reply)
{
    send(QStringLiteral("unm030"),
        {
            { QStringLiteral("unionID"), unionID },
            { QStringLiteral("queryOrganId"), queryOrganId },
            { QStringLiteral("queryOrgan"), queryOrgan },
            { QStringLiteral("queryEmployee"), queryEmployee },
            { QStringLiteral("queryMain"), queryMain },
            { QStringLiteral("queryVehicle"), queryVehicle },
        },
        reply);
}

void ApiService::isUnionObserver(int unionId, ApiResponse<bool>* reply)
{
    QVariantMap params { { QStringLiteral("unionId"), unionId } };
    requestValue(QStringLiteral("tks2/uos004"), params, QStringLiteral("observer"), reply, false);
}

// ---- Bank and payment accounts ----------------------------------------------------

void ApiService::addBankAccount(int toOrganID, const QString& accountInfo, const QString& accountNo, int type,
    const QString& accountName, const QString& ctype, ApiResponse<AccountInfo>* reply)
{
    send(QStringLiteral("oc2/bpfs011"),
        {
            { QStringLiteral("toOrganID"), toOrganID },
            { QStringLiteral("accountInfo"), accountInfo },
            { QStringLiteral("accountNo"), accountNo },
            { QStringLiteral("type"), type },
            { QStringLiteral("accountName"), accountName },
            { QStringLiteral("ctype"), ctype },
        },
        reply);
}

void ApiService::deleteBankAccount(int id, ApiResponse<void*>* reply)
{
    send(QStringLiteral("oc2/bpfs013"), { { QStringLiteral("id"), id } }, reply);
}

void ApiService::getBankAccounts(int toOrganId, ApiResponse<AccountInfoBody>* reply)
{
    send(QStringLiteral("oc2/bpfs014"), { { QStringLiteral("toOrganId"), toOrganId } }, reply);
}
