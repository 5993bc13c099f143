#include "HVUnifiedToolsFrame.h"

#include "EventMessageReceiver.h"
#include "HVEventMessage.h"

namespace {
constexpr uint kAgentUpdated = 1014;
constexpr uint kOpenMyIntegral = 1025;
} // namespace

HVUnifiedToolsFrame::HVUnifiedToolsFrame(QWidget* parent)
    : HVBrowserFrame(parent)
{
    m_commands.insert(QStringLiteral("myintegral"), &HVUnifiedToolsFrame::onMyIntegral);
    m_commands.insert(QStringLiteral("updateAgent"), &HVUnifiedToolsFrame::onUpdateAgent);
}

void HVUnifiedToolsFrame::handleJsCommand(const QString& type, const QVariantMap& params)
{
    const auto command = m_commands.constFind(type);
    if (command == m_commands.constEnd()) {
        HVBrowserFrame::handleJsCommand(type, params);
        return;
    }
    (this->*command.value())(params);
}

void HVUnifiedToolsFrame::onMyIntegral(const QVariantMap&)
{
    EventMessageReceiver::instance()->sendEvent(kOpenMyIntegral, HVEventMessage());
}

void HVUnifiedToolsFrame::onUpdateAgent(const QVariantMap&)
{
    EventMessageReceiver::instance()->sendEvent(kAgentUpdated, HVEventMessage());
}
