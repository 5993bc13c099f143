#pragma once

#include "COtherUserMoreModel.h"

// Other organisations' users with their main car series and a check column in front.
class COtherUserMoreCheckModel : public COtherUserMoreModel
{
public:
    explicit COtherUserMoreCheckModel(QObject* parent = nullptr);
};
