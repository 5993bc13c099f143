#pragma once

#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

class HVMessage;

// A business notification as the notification views use it: read from the
// map form the push item carries ("msg_map" of its notify message).
class PushMessage
{
public:
    QString seq;
    QString busiType;
    QString content;
    QVariantMap params;
    QDateTime createTime;
    int noticeType = 0; // 100 trade, 200 business group, 300 system, 400 silent, 500 payment, 600 brand service
    HVMessage* message = nullptr; // the notify message it was read from; may be null

    // Missing keys read as 0 or empty; "createTime" is "yyyy-MM-dd hh:mm:ss"
    // text or milliseconds since the epoch.
    void loadMap(const QVariantMap& map);

    HVMessage* getMessage() const { return message; }
    void setMessage(HVMessage* source) { message = source; }
};

Q_DECLARE_METATYPE(PushMessage)
