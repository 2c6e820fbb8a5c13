#pragma once
// PopupManager: deferred dialogs released one per group at controlled moments.
// Not available in this build: QueuePopup logs that and queues nothing.
#include <functional>
#include <string>

namespace Kestrix {

class PopupManager {
  public:
    struct Popup {
        std::string Name;
        std::string Group;
        int Priority = 0;
        bool Once = true;
        std::function<void()> Show;
    };
    // False: the popup was not queued.
    static bool QueuePopup(const Popup& popup);
};

}  // namespace Kestrix
