/*
 * Registers the object classes and a fixed application id for each test, routes transactions to
 * the local peer on request, and steps frames until a condition holds.
 */
#include "NetWorld.h"

#include "backend/Api.h"
#include "backend/TransactionManager.h"
#include "platform/ProcessState.h"
#include "profile/ObjectBase.h"

namespace Kestrix::Testing {

NetWorldTest::NetWorldTest() {
    ObjectBase::RegisterClasses();
    Api::ApplicationId = "123456789012345678";
}

NetWorldTest::~NetWorldTest() {
    ProcessState::ResetAll();
}

void NetWorldTest::UsePeer() {
    TransactionManager::Endpoint = peer.BaseUrl() + TransactionManager::API_VERSION + "/";
}

bool NetWorldTest::WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 250; ++i) {
        if (done()) return true;
        curl.WaitForActivity(20);
        platform.Step();
    }
    // Looks once more, because the last pass ended with a Step after its check.
    return done();
}

}  // namespace Kestrix::Testing
