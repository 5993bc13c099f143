/*
 * Gathers the data of one organisation in a single wide record: place, contacts, registration
 * data, trade figures and nested lists for photos, categories and vehicles. One list of key and
 * member pairs in fields drives the conversion, so a new member needs both a declaration and a
 * pair there. The members are independent values; no name, address or rate is worked out from
 * another here, and code that changes one must update its partner itself.
 */
#pragma once

#include "MapFields.h"
#include "OrganCategoryInfo.h"
#include "OrganPhotoInfo.h"
#include "OrganVehicleInfo.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// One organisation.
struct OrganInfo : public MapRecord<OrganInfo>
{
    // These names go with the numbers in province, city and district further down. Setting one
    // side leaves the other as it was.
    QString provinceName;
    QString cityName;
    QString districtName;
    QString fullAddress;
    QString className;
    QString classRoleName;
    QString indName;
    QString business;
    // The element types define their own keys, so a change to a photo, category or vehicle key is
    // made there and not in this record.
    QList<OrganPhotoInfo> organPhotoList;
    QList<OrganCategoryInfo> organCategoryList;
    QList<OrganVehicleInfo> organVehicleList;
    // Each number in this record starts at 0, so a fresh record and one that was sent 0 look the
    // same; a reader cannot tell "not sent" from "zero".
    int resultType = 0;
    QString locationCityName;
    double deposit = 0.0;
    int havePort = 0;
    int isFriend = 0;
    int top = 0;
    double score = 0.0;
    QString firstGrpName;
    int firstGrpId = 0;
    int mainCamp = 0;
    int online = 0;
    int clickCount = 0;
    int collect = 0;
    int id = 0;
    QString organName;
    QString organAbbr;
    QString bossName;
    QString bossCellphone;
    QString logoPath;
    QString telephone;
    QString mmbno;
    QString linkman;
    QString bizTelephone;
    QString busineScope;
    QString qq;
    QString fax;
    QString email;
    QString zipCode;
    int province = 0;
    int city = 0;
    int district = 0;
    QString address;
    int status = 0;
    int isDelete = 0;
    QString referrer;
    int isTaxpayer = 0;
    QString weChat;
    QString businessLicence;
    int createUID = 0;
    int createTime = 0;
    int updateUID = 0;
    int updateTime = 0;
    // One text, not a list, although the name is plural; it is kept whole and not split here.
    QString organTypes;
    int evaluationMore = 0;
    int productNum = 0;
    int competeRule = 0;
    int isFixed = 0;
    int isPerfect = 0;
    QString pinYin;
    QString introduction;
    QString pitches;
    int loginTime = 0;
    int isCertified = 0;
    int isTest = 0;
    int indId = 0;
    int isHCT = 0;
    int isVek = 0;
    QString classifyRole;
    QString otherType;
    QString keyword;
    // Two parallel sets of three figures follow, the second marked as the buyer's. They are
    // doubles, so compare them with a tolerance rather than for equality.
    double tradeAmt = 0.0;
    double disputeRate = 0.0;
    double dealRate = 0.0;
    double buyerTradeAmt = 0.0;
    double buyerDisputeRate = 0.0;
    double buyerDealRate = 0.0;
    int strictSelection = 0;
    // Pairs with locationCityName and is separate from city, which has its own number and name.
    int locationCityId = 0;
    int mode = 0;
    QString affiliation;
    double weightScore = 0.0;
    QString reason;
    int edition = 0;

    // The string, not the member name, is what meets the map. Keys of a QVariantMap are
    // case-sensitive, so "weChat" and "wechat" would be two different entries.
    template <class S, class V> static void fields(S& s, V& v)
    {
        v("provinceName", s.provinceName);
        v("cityName", s.cityName);
        v("districtName", s.districtName);
        v("fullAddress", s.fullAddress);
        v("className", s.className);
        v("classRoleName", s.classRoleName);
        v("indName", s.indName);
        v("business", s.business);
        v("organPhotoList", s.organPhotoList);
        v("organCategoryList", s.organCategoryList);
        v("organVehicleList", s.organVehicleList);
        v("resultType", s.resultType);
        v("locationCityName", s.locationCityName);
        v("deposit", s.deposit);
        v("havePort", s.havePort);
        v("isFriend", s.isFriend);
        v("top", s.top);
        v("score", s.score);
        v("firstGrpName", s.firstGrpName);
        v("firstGrpId", s.firstGrpId);
        v("mainCamp", s.mainCamp);
        v("online", s.online);
        v("clickCount", s.clickCount);
        v("collect", s.collect);
        v("id", s.id);
        v("organName", s.organName);
        v("organAbbr", s.organAbbr);
        v("bossName", s.bossName);
        v("bossCellphone", s.bossCellphone);
        v("logoPath", s.logoPath);
        v("telephone", s.telephone);
        v("mmbno", s.mmbno);
        v("linkman", s.linkman);
        v("bizTelephone", s.bizTelephone);
        // The key is spelled exactly as the member is; altering the string alone would make it
        // name another entry.
        v("busineScope", s.busineScope);
        v("qq", s.qq);
        v("fax", s.fax);
        v("email", s.email);
        v("zipCode", s.zipCode);
        v("province", s.province);
        v("city", s.city);
        v("district", s.district);
        v("address", s.address);
        v("status", s.status);
        v("isDelete", s.isDelete);
        v("referrer", s.referrer);
        v("isTaxpayer", s.isTaxpayer);
        v("weChat", s.weChat);
        v("businessLicence", s.businessLicence);
        v("createUID", s.createUID);
        v("createTime", s.createTime);
        v("updateUID", s.updateUID);
        v("updateTime", s.updateTime);
        v("organTypes", s.organTypes);
        v("evaluationMore", s.evaluationMore);
        v("productNum", s.productNum);
        v("competeRule", s.competeRule);
        v("isFixed", s.isFixed);
        v("isPerfect", s.isPerfect);
        v("pinYin", s.pinYin);
        v("introduction", s.introduction);
        v("pitches", s.pitches);
        v("loginTime", s.loginTime);
        v("isCertified", s.isCertified);
        v("isTest", s.isTest);
        v("indId", s.indId);
        v("isHCT", s.isHCT);
        v("isVek", s.isVek);
        v("classifyRole", s.classifyRole);
        v("otherType", s.otherType);
        v("keyword", s.keyword);
        v("tradeAmt", s.tradeAmt);
        v("disputeRate", s.disputeRate);
        v("dealRate", s.dealRate);
        v("buyerTradeAmt", s.buyerTradeAmt);
        v("buyerDisputeRate", s.buyerDisputeRate);
        v("buyerDealRate", s.buyerDealRate);
        v("strictSelection", s.strictSelection);
        v("locationCityId", s.locationCityId);
        v("mode", s.mode);
        v("affiliation", s.affiliation);
        v("weightScore", s.weightScore);
        v("reason", s.reason);
        v("edition", s.edition);
    }
};
