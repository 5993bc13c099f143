/*
 * Adds an unnamed first column by changing headers and column offset together.
 */
#include "COtherUserMoreCheckModel.h"

COtherUserMoreCheckModel::COtherUserMoreCheckModel(QObject* parent)
    : COtherUserMoreModel(parent)
{
    m_headers.prepend(QString());
    m_leadColumns = 1;
}
