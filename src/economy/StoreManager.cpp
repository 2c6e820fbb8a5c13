#include "economy/StoreManager.h"

#include "platform/FrameLoop.h"
#include "platform/Log.h"
#include "ui/DialogScreenManager.h"

namespace Kestrix {

void StoreManager::Purchase(const std::string& productKey, PurchaseCallback done) {
    Log::Warning("[StoreManager] The store is not available; cannot purchase " + productKey);
    auto fail = [done = std::move(done), productKey] {
        if (done) done(false, productKey);
    };
    if (FrameLoop* loop = FrameLoop::TryInstance()) {
        loop->CallNextFrame(fail);
    } else {
        fail();
    }
}

void StoreManager::ShowSlotsOrShop() {
    if (DialogScreenManager* dialogs = DialogScreenManager::TryInstance())
        dialogs->ShowDialog(DialogScreenType::NeedMoreChips);
}

}  // namespace Kestrix
