#pragma once

#include "ValueObject.h"

#include <QList>
#include <QString>

#include <memory>
#include <vector>

// One chat message or system notice. "msg_time" is in milliseconds since the
// epoch (UTC); "subtype" is temporary and never stored.
class HVMessage : public ValueObject
{
public:
    enum SendStatus
    {
        Sending = 0,
        SendFailed = 1,
        Sent = 2,
    };

    HVMessage();
    // A message for a stored row to be read into, every column of which
    // replaces what a new message takes (shown, sent now): a start reads
    // thousands.
    static HVMessage forStoredRow();

    void setType(unsigned int type);
    unsigned int getType() const;
    void setSubtype(unsigned int subtype);
    unsigned int getSubType() const;
    void setSessionId(const QString& id);
    QString getSessionId() const;
    void setSenderId(const QString& id);
    QString getSenderId() const;
    void setTime(unsigned long long msecs);
    unsigned long long getTime() const;
    void setBody(const QString& body);
    QString getBody() const;
    void setSendStatus(SendStatus status);
    unsigned int getSendStatus() const;
    void setIsShow(bool show);
    bool getIsShow() const;
    void setDelay(bool delayed);
    bool isDelay() const;
    // The chat server kept it for the user while she was away from every
    // computer (its offline store), as opposed to a room's history.
    void setKept(bool kept);
    bool isKept() const;
    void setRoommates(const QString& ids);
    QString roommates() const;
    void setReadmates(const QString& ids);
    QString readmates() const;
    // Where the message came among all this client has met, counted from 1
    // (0 = not yet met): messages of one time keep the order they came in.
    // Never stored; the store hands its messages back in their stored order.
    void setArrival(quint64 arrival);
    quint64 arrival() const;
    static quint64 nextArrival();
    // The times and arrivals of many messages, in the order given: what a
    // getTime() or arrival() a message reads, far faster for thousands.
    static std::vector<unsigned long long> timesOf(const QList<HVMessage*>& messages);
    static std::vector<quint64> arrivalsOf(const QList<HVMessage*>& messages);

    QMap<QString, QVariant> toMap() const override;
    void loadMap(const QMap<QString, QVariant>& map) override;

    // A copy with a table of its own, taken now: the store makes its row on
    // another thread while this one goes on changing. (Copies made by copy
    // construction share the table.)
    std::shared_ptr<const HVMessage> snapshotCopy() const;

private:
    HVMessage(std::shared_ptr<ParamTable> params, unsigned int type);
};
