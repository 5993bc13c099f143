#pragma once

// What the chat panel's sources (CChatViewBase*.cpp) share; nothing else
// includes this.

#include <QString>

class IContextService;
class IImAccountService;

namespace ChatViewBaseParts {

IContextService* context();
IImAccountService* imService();
QString myId();

} // namespace ChatViewBaseParts
