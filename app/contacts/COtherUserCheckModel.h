#pragma once

#include "COtherUserModel.h"

// Other organisations' users with a check column in front.
class COtherUserCheckModel : public COtherUserModel
{
public:
    explicit COtherUserCheckModel(QObject* parent = nullptr);
};
