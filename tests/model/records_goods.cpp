// Goods lines, catalogue, stock, brands, categories and pictures. Records whose map form throws are tested
// in their own test file.
#include "RecordRegistry.h"

#include "BillInfo.h"
#include "BrandsBody.h"
#include "BrandsInfo.h"
#include "CShopFrontPicBody.h"
#include "ErrCode.h"
#include "FinishedGoods.h"
#include "FinishedGoodsBody.h"
#include "GCategoryInfo.h"
#include "GCategoryListBody.h"
#include "GoodsCodePair.h"
#include "GoodsInfo.h"
#include "GoodsItem.h"
#include "GoodsListBody.h"
#include "GoodsSaveError.h"
#include "GroupInfo.h"
#include "MatchedGoods.h"
#include "PicInfo.h"
#include "SaveGoodsBody.h"

// Pairs each goods record with its written keys; the QUORVEL_RECORD_UNREAD entries add a second
// string with the keys that are written but not read back. GoodsInfo writes 26 keys and ignores
// five of them on loading, FinishedGoods writes 50 and ignores two. GoodsListBody and
// FinishedGoodsBody hold their goods under list, so their second string repeats those keys as
// dotted paths, for example list.rowIndex. A key that becomes unread in a goods record therefore
// needs its path in the list body too. GoodsCodePair, SaveGoodsBody and GCategoryListBody get no
// entry because their toMap throws.
QUORVEL_RECORD(MatchedGoods,
    "goodsSysCode standCode goodsName goodsCode brandName brandCode oeCode gradeCode gradeName costPrice price "
    "warranty amount")
QUORVEL_RECORD(BillInfo,
    "itemNo aliasName standName standCode oeCode mainGradeCode mainGradeName minorGradeCode minorGradeName brandName "
    "brandCode goodsSysCode goodsName amount goodsList")
QUORVEL_RECORD(GoodsItem,
    "item goodsSysCode standCode goodsName goodsCode brandName brandCode oeCode gradeCode gradeName costPrice price "
    "warranty supplierType supplierID supplierName amount choosed")
QUORVEL_RECORD(GroupInfo, "itemNo partName amount goodBill")
QUORVEL_RECORD_UNREAD(GoodsInfo,
    "id organID isOpen goodsSysCode goodsName goodsCode brandName brandCode oeCode warranty standName makeName "
    "seriesName remark costPrice salePrice costPrice2 priceUpdateTime supplierName cityName supplierType supplierID "
    "makeID seriesID checkInfo excelid",
    "supplierName supplierType supplierID makeID seriesID")
QUORVEL_RECORD_UNREAD(
    GoodsListBody, "list", "list.supplierName list.supplierType list.supplierID list.makeID list.seriesID")
QUORVEL_RECORD(ErrCode, "excelid goodSysCode")
QUORVEL_RECORD(GoodsSaveError, "errInfo errStr errList")
QUORVEL_RECORD_UNREAD(FinishedGoods,
    "id organID warehouseID warehouseName province city cityName provenance goodsName goodsCode goodsSysCode goodsAlif "
    "brandName brandCode oeCode oeCodeAlias standCode standName epcName hvCodei warranty makeID makeName seriesID "
    "seriesName modelMemo gradeCode gradeName costPrice salePrice taxSalePrice guidePrice maxPrice minPrice "
    "priceUpdateTime packAmount sellAmount lockAmount discardAmount totalAmount createTime createUID createName "
    "updateTime updateUID updateName versionLock remark checkInfo rowIndex",
    "checkInfo rowIndex")
QUORVEL_RECORD_UNREAD(FinishedGoodsBody, "list", "list.checkInfo list.rowIndex")
QUORVEL_RECORD(BrandsInfo, "EName brandId brandLogo name pyf")
QUORVEL_RECORD(BrandsBody, "brandsList")
QUORVEL_RECORD(GCategoryInfo, "code id isShow level name parentID pinYin sortOrder")
QUORVEL_RECORD(PicInfo, "caption picId picName picNo picPath title")
QUORVEL_RECORD(CShopFrontPicBody, "hvdFrontPicList")
