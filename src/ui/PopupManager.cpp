#include "ui/PopupManager.h"

#include "platform/Log.h"

namespace Kestrix {

bool PopupManager::QueuePopup(const Popup& popup) {
    Log::Warning("[PopupManager] Popups are not available; not queued: " + popup.Name + " (group " +
                 popup.Group + ")");
    return false;
}

}  // namespace Kestrix
