#pragma once

#include "ValueObject.h"

#include <QMetaType>

// Payload of a platform event: the id of the object it is about, an option
// number and a text. Copies share their entries, so receivers only read it.
class HVEventMessage : public ValueObject
{
public:
    HVEventMessage();
    HVEventMessage(const HVEventMessage& other);
    HVEventMessage& operator=(const HVEventMessage& other);
    ~HVEventMessage() override;

    void setOptionEnum(unsigned int option);
    unsigned int getOptionEnum() const;

    void setInfoString(const QString& text);
    QString getInfoString() const;
};

Q_DECLARE_METATYPE(HVEventMessage)
