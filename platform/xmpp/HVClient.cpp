#include "HVClient.h"

#include "HVAmpReport.h"
#include "HVPubSubBridge.h"

HVClient::HVClient(const gloox::JID& jid, const std::string& password, int port)
    : gloox::Client(jid, password, port)
{
    // Delivery reports and pubsub pushes are parsed for every message.
    registerStanzaExtension(new HVAmpReport());
    HVPubSubBridge::registerWith(this);
}

HVClient::~HVClient() = default;

void HVClient::sendStreamManagement()
{
    reqStreamManagement();
}
