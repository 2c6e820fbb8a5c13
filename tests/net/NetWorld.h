#pragma once
// NetWorld: the backend client on the real network path — libcurl against a scripted
// peer on 127.0.0.1.
#include <functional>

#include "platform/net/CurlHttpClient.h"
#include "support/BackendWorld.h"
#include "support/ScriptedHttpPeer.h"

namespace Kestrix::Testing {

class NetWorldTest : public HeadlessWorldTest {
  protected:
    NetWorldTest();
    ~NetWorldTest() override;

    // Frames (sleeping on the network in between) until `done` holds; false when it
    // did not within about five seconds.
    bool WaitUntil(const std::function<bool()>& done);
    // Points the transaction layer at the peer, without the configuration check.
    void UsePeer();

    ScriptedHttpPeer peer;
    CurlHttpClient curl;
    SimpleHttpClient simpleHttp;
};

}  // namespace Kestrix::Testing
