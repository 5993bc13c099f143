#pragma once

#include <gloox/client.h>

#include <string>

// The gloox client with the operations the platform adds to it.
class HVClient : public gloox::Client
{
public:
    HVClient(const gloox::JID& jid, const std::string& password, int port = -1);
    ~HVClient() override;

    // Asks the server how many stanzas it has handled (XEP-0198 <r/>), so that
    // it acknowledges what a resumed or new stream carried. Nothing is sent
    // when stream management is not on for the stream.
    void sendStreamManagement();
};
