#pragma once

#include "HVMessage.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariant>

// The program's view of a chat message: the business content of each message
// type (group "business_content", sent with the message) and this client's
// local state of attachments (group "business", never sent).
//
// A ChatMessage built from an HVMessage shares its parameter table, so the
// accessors below can be used on any stored message:
//     ChatMessage(*stored).setLocalPath(path);
class ChatMessage : public HVMessage
{
public:
    enum FileState
    {
        FileNone = 0,
        FileDownloading = 1,
        FilePresent = 2,
        FileUploadFailed = 3,
        FileUploading = 4,
        FileUploaded = 5,
    };

    ChatMessage();
    explicit ChatMessage(const HVMessage& message);

    static constexpr auto kContentGroup = "business_content";
    static constexpr auto kLocalGroup = "business";

    // Content first, then local state; invalid when neither has the key.
    QVariant getBusinessParam(const QString& key) const;
    void setContentParam(QString key, const QVariant& value);
    // Local state only: content sent by a peer never stands in for it.
    QVariant getLocalParam(const QString& key) const;
    void setLocalParam(const QString& key, const QVariant& value);

    QString getText() const;
    void setText(const QString& text);
    // Index of the notice audience in "all", "own", "other", "none"; -1 when
    // absent or unknown.
    int getSubtype() const;
    void setSubtype(int index);
    QString getBusinessType() const;
    void setBusinessType(const QString& type);
    QString getLinkNo() const;
    QString getMsgKey() const;
    QString getUrl() const;
    void setUrl(const QString& url);
    // The attachment's file name (not the record's display name).
    QString getName() const;
    void setName(const QString& name);
    qint64 getSize() const;
    void setSize(qint64 size);
    QString getExt() const;
    void setExt(const QString& ext);
    void setPicWidth(uint width);
    void setPicHeight(uint height);
    QString getLinkImg() const;
    QString getUserId() const;

    QString getLocalPath() const;
    void setLocalPath(const QString& path);
    int getFileState() const;
    void setFileState(int state);
    uint getFileProgress() const;
    void setFileProgress(uint progress);
    QString getThumb1000LocalPath() const;
    void setThumb1000LocalPath(const QString& path);
    QString getThumbLocalPath() const;
    void setThumbLocalPath(const QString& path);
    int getAudioState() const;
    void setAudioState(int state);

    static const QStringList& subtypeNames();

    // A copy of a line to send on to sessionId as the user's own: a new id
    // and time, the user as sender, and none of the original's writer's name
    // and organisation, room group or read lists (the store gives the copy
    // the user's name, its body the user's fields). The original stays as
    // it is.
    static ChatMessage forwardCopy(const HVMessage& original, const QString& myId, const QString& sessionId);

    // Room and read lists.
    static bool isRoommate(const HVMessage* message, const QString& userId);
    static bool isReadBy(const HVMessage* message, const QString& userId);
    static QStringList getReadmateList(const HVMessage* message);
    static QStringList getUnreadList(const HVMessage* message);
    // Adds a reader to the read list (no empty entries); false when the id
    // is empty or already listed.
    static bool addReadmate(HVMessage* message, const QString& userId);
    // Shown under my own room messages: null unless I sent it to a room.
    static QString readReceiptText(const HVMessage* message);

    // Expression number of a text message whose whole text is an expression
    // code; -1 otherwise.
    static int expressionIndex(const HVMessage* message);

    // Attachments.
    static bool isFileMessage(const HVMessage* message);
    static bool isAttachment(const HVMessage* message) { return isFileMessage(message); }
    static bool isImageFile(const HVMessage* message);
    static bool hasLocalFile(HVMessage* message);
    static void updateFileState(HVMessage* message);
    static void downloadAttachment(HVMessage* message);
    static void startUpload(HVMessage* message);
    // Fills an empty local path from the object key and has the image (or
    // its reduced copy) fetched into the cache.
    static void prepareImage(HVMessage* message);

    // "message/<myId>_<ms>_<4 digits>.<ext>"; two keys made for the same
    // millisecond never share their digits.
    static QString makeObjectKey(const QString& myId, quint64 msecs, const QString& ext);
    // False for keys and addresses that could lead out of the file cache:
    // ".." segments, absolute paths, backslashes, NUL.
    static bool isSafeObjectKey(const QString& key);
    // The cache path of an object key; empty for an unsafe key.
    static QString cachePathOf(const QString& key);

private:
    // Takes the entries under these full keys out of this message's table.
    void dropParams(const QSet<QString>& keys);
};

// File kind of an extension, for the file bubble's icon: 3 document, 0 image,
// 4 spreadsheet, 1 audio or video, 6 pdf, 5 anything else.
int fileKindOfExt(const QString& ext);
