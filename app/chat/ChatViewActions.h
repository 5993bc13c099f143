#pragma once

#include <QList>
#include <QString>

#include <functional>

#include "SelectTarget.h"

class HVMessage;
class HVUser;
class QWidget;

// What the chat view's item actions reach outside the view: the IM service,
// transfers, dialogs of the chat-room area, the desktop and the REST calls.
// programDefaults() gives the program's own; tests put fakes in their place.
struct ChatViewActions
{
    std::function<void(const QString& sessionId, const HVMessage& message)> sendMessage;
    std::function<void(HVMessage* message)> startUpload;
    std::function<void(HVMessage* message)> downloadAttachment;
    std::function<void(const QString& path)> playVoice;

    // Information box with an Ok button.
    std::function<void(QWidget* parent, const QString& title, const QString& text)> inform;
    // Empty when the user cancels.
    std::function<QString(QWidget* parent, const QString& defaultPath, const QString& filter)> askSavePath;
    // A received file, through the opener that never runs programs; false when
    // nothing on this machine took it.
    std::function<bool(const QString& path)> openFile;
    std::function<void(const QList<HVMessage*>& images, int index)> showImages;

    // Member chooser for forwarding; an empty list when not accepted.
    std::function<QList<SelectTarget>(QWidget* parent, int unionId)> chooseForwardTargets;
    std::function<void(QWidget* parent, const QString& sessionId, const QString& messageId)> collect;
    std::function<void(QWidget* parent, const QString& title, const QString& roomId, const QString& text)> showPack;

    // The user of a business id, fetched when unknown (blocks); null when there is none.
    std::function<HVUser*(const QString& buId)> findUser;
    // Opens (or only finds, open false) the private chat of two users; its session id, empty on failure.
    std::function<QString(const QString& buId, const QString& myBuId, const QString& unionId, bool open)>
        openPrivateChat;

    // Blocking REST calls (run on a pool thread); true on success.
    std::function<bool(const QString& buid, const QString& roomId)> applyJoinRoom;
    std::function<bool(const QString& applicantId, const QString& roomId)> agreeJoinRoom;
    std::function<bool(const QString& roomId)> joinRoom;
    std::function<void(const QString& roomId, const QString& memberId)> addRoomMember;
    // Pause between the agreement and its notice, for the server to add the member.
    int agreeNoticeDelayMs = 1000;

    static ChatViewActions programDefaults();
};
