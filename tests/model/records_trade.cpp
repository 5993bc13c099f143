// Inquiries, quotes and orders. Records whose map form throws are tested
// in their own test file.
#include "RecordRegistry.h"

#include "CustomerOrderBody.h"
#include "CustomerOrderInfo.h"
#include "FileInfo.h"
#include "InquiryInfo.h"
#include "OrderInfo.h"
#include "OrderListBody.h"
#include "QuoteAmountInfo.h"
#include "QuoteBaseInfo.h"
#include "QuoteDetailInfo.h"
#include "QuoteReceiverInfo.h"
#include "QuoteSaveParam.h"
#include "ReceiverInfo.h"
#include "TradePartyInfo.h"

// Pairs the inquiry, quote and order records with their written keys. ReceiverInfo loads its room
// from roomID but writes it as recvRoomID, so recvRoomID is marked unread there and again, as
// receiverList.recvRoomID, in the InquiryInfo entry that nests receivers. InquiryInfo marks
// carLogo unread as well, since loading ignores it. TradePartyInfo loads its party ids and writes
// an empty map. Spelling differs between neighbours and has to be kept: quotes use tailPmtt and
// orders tailPmt, CustomerOrderBody uses orderList and OrderListBody orderlist. QuoteSaveParam has
// no entry because its loadMap throws.
QUORVEL_RECORD(FileInfo, "fileSuffix fileName filePath sort fileSize fileType")
QUORVEL_RECORD_UNREAD(ReceiverInfo, "recvOID recvOrg recvUID recvName recvRoomID sendRoomID quoUnionID", "recvRoomID")
QUORVEL_RECORD_UNREAD(InquiryInfo,
    "inqUnionID inqUniqSN inqType appChan sendOID sendOrg inqIP vinCode makeID seriesID yearTime modelID carInfo "
    "carMemo roomID sendUID sendName receiverList partBill fileList description authUID carLogo",
    "carLogo receiverList.recvRoomID")
QUORVEL_RECORD(QuoteBaseInfo,
    "inqType inqUniqSN appChan sendOID sendOrg recvOID recvOrg recvUID recvName quoIP linkCode isOptional sendUID "
    "sendName carInfo totalAmt quoUnionID inqUnionID")
QUORVEL_RECORD(QuoteAmountInfo,
    "regAmt distAmt realAmt preAmt tailAmt disMemo prePmt tailPmtt checkDuration checkEndTime invAmt invType invTaxNum "
    "invTitle invCorpAddr invCorpTel invBank invAccntNum invMemo payAccntType payAccntName payBank payAccntNum "
    "shipType shipContName shipContTel shipProvince shipCity shipDistrict shipAddr shipLogistics shipMemo "
    "shipCollectAmt")
QUORVEL_RECORD(QuoteDetailInfo, "groupBill fileList description timeout")
QUORVEL_RECORD(QuoteReceiverInfo, "recvUID quoUniqSN")
QUORVEL_RECORD(CustomerOrderInfo,
    "id isOnline sellOID sellOrg purOID purOrg orderUniqSN createTime goodCnt regAmt distAmt realAmt preAmt tailAmt "
    "dedAmt payAmt invAmt prePmt tailPmt preState tailState payState finaState purState goodState shipState dispState "
    "recvState orderState")
QUORVEL_RECORD(CustomerOrderBody, "orderList")
QUORVEL_RECORD(OrderInfo,
    "id orderUniqSN orderSN appChan sellChan unionID unionName isOnline sellOID sellOrg purOID purOrg orderState "
    "vinCode makeID seriesID yearTime modelID realAmt retAmt modifyCnt retCnt createTime modifyTime goodCnt cateCnt "
    "carInfo roomID payState shipState tailPmt type")
QUORVEL_RECORD(OrderListBody, "orderlist")
QUORVEL_RECORD(TradePartyInfo, "")
