#pragma once

// Lines in the order a conversation holds them: by time, and lines of one
// time as they came (a burst of one millisecond keeps the server's order).
#include "HVMessage.h"

#include <QList>

#include <algorithm>

template <typename Message>
QList<Message*> inHeldOrder(QList<Message*> lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const HVMessage* a, const HVMessage* b) {
        return a->getTime() != b->getTime() ? a->getTime() < b->getTime() : a->arrival() < b->arrival();
    });
    return lines;
}
