/*
 * Adds an unnamed first column by changing headers and column offset together.
 */
#include "COtherUserCheckModel.h"

COtherUserCheckModel::COtherUserCheckModel(QObject* parent)
    : COtherUserModel(parent)
{
    m_headers.prepend(QString());
    m_leadColumns = 1;
}
