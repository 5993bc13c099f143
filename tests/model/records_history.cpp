// Message history, tool menus and small replies. Records whose map form throws are tested
// in their own test file.
#include "RecordRegistry.h"

#include "ChatRoomMsg.h"
#include "ChatRoomMsgBody.h"
#include "ImBuddy.h"
#include "ImBuddyBody.h"
#include "IndustryCategory.h"
#include "IndustryCategoryBody.h"
#include "InviteLinkInfo.h"
#include "LabelExtBody.h"
#include "MsgCollectFileBody.h"
#include "NormalMsg.h"
#include "NormalMsgBody.h"
#include "PaymentRespBody.h"
#include "ResultCount.h"
#include "RoomMsg.h"
#include "RoomMsgBody.h"
#include "SensitiveBody.h"
#include "ShortcutMenu.h"
#include "ShortcutMenuBody.h"
#include "ToolsMenuBody.h"
#include "ToolsMenuItem.h"
#include "ToolsMenuType.h"

// Pairs the message, menu and small reply records with the keys they write. The menus nest two
// levels deep: ToolsMenuBody holds types under toolsTypeList, and each ToolsMenuType holds its
// items under toolsList, so a new item key belongs in the ToolsMenuItem entry and not in the outer
// ones. Keys are taken exactly as spelled, which is why ImBuddy keeps owner_id and photo_aliyunkey
// beside camel-case keys such as imBuddyType. ImBuddyBody and RoomMsgBody have no entry because
// their toMap throws, while the records they carry, ImBuddy and RoomMsg, are listed.
QUORVEL_RECORD(ChatRoomMsg, "ts timePeg sengderJid senderName body")
QUORVEL_RECORD(ChatRoomMsgBody, "msgList")
QUORVEL_RECORD(ImBuddy,
    "imBuddyType owner_id buddy_id guid room_jid bjid bname msg ts photo_type photo_aliyunkey join_date photo_path")
QUORVEL_RECORD(NormalMsg, "rownum owner_id buddy_id msg direction ts")
QUORVEL_RECORD(NormalMsgBody, "normsgs")
QUORVEL_RECORD(RoomMsg, "rownum roomName ts timestamp sengderJid senderNickName body")
QUORVEL_RECORD(ToolsMenuItem,
    "id toolsName toolsCode icon link typeCode isFixed isHandleLimit isOrganLimit isEmployeeLimit isFollowType "
    "isSimple exclude sort explain describe createUID createTime updateUID updateTime appCode")
QUORVEL_RECORD(
    ToolsMenuType, "id typeCode typeName icon sort explain createUID createTime updateUID updateTime toolsList")
QUORVEL_RECORD(ToolsMenuBody, "toolsTypeList")
QUORVEL_RECORD(ShortcutMenu, "id code name appIcon pcIcon appLink pcLink describe type bindTools createTime updateTime")
QUORVEL_RECORD(ShortcutMenuBody, "list")
QUORVEL_RECORD(IndustryCategory, "id indId familyId className")
QUORVEL_RECORD(IndustryCategoryBody, "list")
QUORVEL_RECORD(InviteLinkInfo, "url description title")
QUORVEL_RECORD(LabelExtBody, "list")
QUORVEL_RECORD(ResultCount, "count")
QUORVEL_RECORD(PaymentRespBody, "replace imMsg")
QUORVEL_RECORD(MsgCollectFileBody, "projectFiles")
QUORVEL_RECORD(SensitiveBody, "words")
