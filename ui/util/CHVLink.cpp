/*
 * Creates links from a start position and the matched text.
 */
#include "CHVLink.h"

CHVLink::CHVLink() = default;

CHVLink::CHVLink(int pos, const QString& text)
    : m_nPos(pos)
    , m_strText(text)
{
}

CHVLink::~CHVLink() = default;
