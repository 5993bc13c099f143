/*
 * Pairs the organisation, configuration, menu, area, announcement, news, industry, maker and login
 * records with the keys of their written maps. Wrapper types come down to one or a few keys, such
 * as AreaBody with areaList, and the record with the real fields has an entry of its own. Every
 * entry uses the plain QUORVEL_RECORD form, so no key is marked here as written but not read back.
 * Bodies that share a part, such as OrganFullInfoBody and OfflineOrganBody with organ, still list
 * it separately, because an entry covers just the top-level keys of its own type.
 */
#include "RecordRegistry.h"

#include "AnnouncementBody.h"
#include "AnnouncementDetail.h"
#include "AnnouncementInfo.h"
#include "AppMenu.h"
#include "AppMenuRoot.h"
#include "AppVersionBody.h"
#include "AppVersionInfo.h"
#include "AreaBody.h"
#include "AreaInfo.h"
#include "CIndustryList.h"
#include "CategoryBody.h"
#include "ConfigBody.h"
#include "FriendsLabel.h"
#include "GCategory.h"
#include "ImInfo.h"
#include "IndExtBody.h"
#include "IndExtInfo.h"
#include "IndustryBody.h"
#include "IndustryInfo.h"
#include "LatestNews.h"
#include "LocationCity.h"
#include "LocationCityBody.h"
#include "LoginRespBody.h"
#include "MakerInfo.h"
#include "MakersBody.h"
#include "MyCategoryBody.h"
#include "NewsAppendix.h"
#include "NewsDetail.h"
#include "NewsListBody.h"
#include "OfflineOrganBody.h"
#include "OfflineOrganInfo.h"
#include "OrganCategoryInfo.h"
#include "OrganEmployeeInfo.h"
#include "OrganFullInfoBody.h"
#include "OrganGroupInfo.h"
#include "OrganInfo.h"
#include "OrganLabel.h"
#include "OrganMemberBody.h"
#include "OrganPhotoInfo.h"
#include "OrganRoleType.h"
#include "OrganVehicleInfo.h"
#include "OssInfo.h"
#include "RegisterParam.h"
#include "SeriesInfo.h"

// Keys are case-sensitive and must be copied as the record writes them, even where they look odd
// or doubled. MakerInfo has both eName and ename as two separate keys, NewsDetail mixes aOrganAbbr
// with aorganID, and LocationCity writes adress. Changing one letter names another key. The three
// lists organPhotoList, organCategoryList and organVehicleList occur in OrganInfo, RegisterParam
// and OfflineOrganBody, so renaming one of them touches all three entries. OrganVehicleInfo is
// also the shape in which OrganHomeBody writes its yetVehicles and noVehicles, so a change to its
// keys shows in that body's map too.
QUORVEL_RECORD(OrganInfo,
    "provinceName cityName districtName fullAddress className classRoleName indName business organPhotoList organCategoryList organVehicleList resultType locationCityName deposit havePort isFriend top score firstGrpName firstGrpId mainCamp online clickCount collect id organName organAbbr bossName bossCellphone logoPath telephone mmbno linkman bizTelephone busineScope qq fax email zipCode province city district address status isDelete referrer isTaxpayer weChat businessLicence createUID createTime updateUID updateTime organTypes evaluationMore productNum competeRule isFixed isPerfect pinYin introduction pitches loginTime isCertified isTest indId isHCT isVek classifyRole otherType keyword tradeAmt disputeRate dealRate buyerTradeAmt buyerDisputeRate buyerDealRate strictSelection locationCityId mode affiliation weightScore reason edition")
QUORVEL_RECORD(OrganPhotoInfo, "id organID photoType path thumbPath isDelete isCloud")
QUORVEL_RECORD(OrganCategoryInfo,
    "id organID categoryID categoryName sort createUID createTime updateUID updateTime")
QUORVEL_RECORD(OrganVehicleInfo,
    "id organID brandID brandName makeID makeName seriesID seriesName createUID createTime updateUID updateTime")
QUORVEL_RECORD(OrganFullInfoBody, "organ mbInfoExt ascore isOrganFriends friendsLabel organGroupInfo")
QUORVEL_RECORD(FriendsLabel, "id organID friendOrganID labelID labelName labelType")
QUORVEL_RECORD(OrganGroupInfo, "id groupID organID createUID createTime unionID groupOrganID")
QUORVEL_RECORD(OrganEmployeeInfo,
    "bindPhone relation positionName userName nickName staffName avatar buID workStatus id organID userID department position employeeCode onlySeeEmployee isHide isDelete createUID createTime updateUID updateTime isMain telephone remarks isZpay isGoods status bindStatus supervisor")
QUORVEL_RECORD(OrganRoleType, "id indId familyId classifyId sort crName explain appVekMs pcVekMs appMs pcMs")
QUORVEL_RECORD(OrganMemberBody, "employeeList")
QUORVEL_RECORD(OrganLabel, "id organID isDefault labelName createUID createTime updateUID updateTime")
QUORVEL_RECORD(ConfigBody, "im oss helpCenterUrl csTelephone csWorkTime")
QUORVEL_RECORD(ImInfo, "imDomain imIp imMobilePort imPcPort imWebPort")
QUORVEL_RECORD(OssInfo,
    "serverDateTime suggestCacheTime accessKeyId accessKeySecret bucketName endpoint expiration imgServer securityToken")
QUORVEL_RECORD(AppMenuRoot, "appBottom pcLeft tops")
QUORVEL_RECORD(AppMenu,
    "mode grpId grpSkip toolsAppLink toolsPcLink id code name appIcon pcIcon appLink pcLink describe type bindTools createTime updateTime")
QUORVEL_RECORD(AppVersionBody, "appVersion")
QUORVEL_RECORD(AppVersionInfo,
    "id versionCode versionName downloadPath partDownloadPath appCode packageSize isForcible isPatch description oriImgPath thumbImgPath status rule")
QUORVEL_RECORD(RegisterParam,
    "bindPhone organName staffName passWord invitationCode telephone vcode verId indId mode organTypes classifyRole otherType organAbbr keyword locationCityId province city district address sendChannel deviceToken organPhotoList organCategoryList organVehicleList")
QUORVEL_RECORD(OfflineOrganBody, "organ organPhotoList organCategoryList organVehicleList")
QUORVEL_RECORD(OfflineOrganInfo,
    "locationCityName nickName staffName provinceName cityName districtName fullAddress className classRoleName indName scope id grpId organName organAbbr bossName telephone busineScope province city district address createOrganID createUID createTime updateUID updateTime organTypes pinYin indId classifyRole status otherType locationCityId astatus reason astatusTime organId")
QUORVEL_RECORD(AreaBody, "areaList")
QUORVEL_RECORD(AreaInfo, "grade id language name parentID path tradeType")
QUORVEL_RECORD(LocationCityBody, "partList")
QUORVEL_RECORD(LocationCity, "id autoName phone provinceID province cityID city areaID area adress introduce")
QUORVEL_RECORD(CategoryBody, "industryList")
QUORVEL_RECORD(MyCategoryBody, "gcategoryList")
QUORVEL_RECORD(GCategory, "gcategoryCode gcategoryName id standCodes standNames")
QUORVEL_RECORD(AnnouncementBody, "announcements")
QUORVEL_RECORD(AnnouncementDetail, "announcement")
QUORVEL_RECORD(AnnouncementInfo,
    "id title sort isEffective isDeleted startTime endTime createUID createTime updateUID updateTime content")
QUORVEL_RECORD(LatestNews, "hasNewMsg now title author")
QUORVEL_RECORD(NewsListBody, "organActivitys")
QUORVEL_RECORD(NewsDetail,
    "aID organAbbr nickName isCollect aOrganAbbr cID cName organActivityAppends id title organID content status isOpen type groups forwardID forward isDelete sort aorganID encryption stime etime createUID createTime updateUID updateTime visibleRang")
QUORVEL_RECORD(NewsAppendix, "id aid fileName fileUrl fileSize fileType")
QUORVEL_RECORD(CIndustryList, "childCnt code id isEnd isShow level name parentID pinYin sortOrder type")
QUORVEL_RECORD(IndExtBody, "list")
QUORVEL_RECORD(IndExtInfo, "id organId indCode indName indType createTime createOrgId")
QUORVEL_RECORD(IndustryBody, "list")
QUORVEL_RECORD(IndustryInfo, "id indId familyId sort className appVekMs pcVekMs appMs pcMs classifyRolesList")
QUORVEL_RECORD(MakersBody, "makesList")
QUORVEL_RECORD(MakerInfo, "eName brandID carLogo ename makeID name pyf seriesList status")
QUORVEL_RECORD(SeriesInfo, "ename makeID name seriesid sort")
QUORVEL_RECORD(LoginRespBody,
    "user organ organEmployee mbInfoExt bnsNo jid userID organID accessToken imToken hctRoot isCs moduleVisible")
