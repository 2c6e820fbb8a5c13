/*
 * Classifies screens as tablet or not by shape and physical size, and reads system and machine
 * names from uname, giving "unknown" when that fails.
 */
#include "platform/Device.h"

#include <algorithm>
#include <cmath>

#include <sys/utsname.h>

namespace Kestrix {

bool Device::IsTabletScreen(const Screen& screen) {
    const float longer = static_cast<float>(std::max(screen.width, screen.height));
    // At least 1, so a zero-sized screen cannot divide by zero.
    const float shorter = static_cast<float>(std::max(1, std::min(screen.width, screen.height)));
    const float dpi = screen.dpi > 0 ? screen.dpi : 160.0f;
    const float diagonal = std::hypot(screen.width / dpi, screen.height / dpi);
    // 1024x768 at 160 dpi gives 1.33 and 8.0 inches, a tablet; 1136x640 gives 1.775 and is not.
    return longer / shorter < 1.7f && diagonal > 6.5f;
}

std::string Device::OperatingSystem() {
    utsname names{};
    if (uname(&names) != 0) return "unknown";
    return std::string(names.sysname) + " " + names.release;
}

std::string Device::Model() {
    utsname names{};
    if (uname(&names) != 0) return "unknown";
    return names.machine;
}

bool Device::OpenUrl(const std::string& url) {
    Log::Tagged(LogLevel::Info, LOG_TAG, "Open URL " + url + " (no desktop handler here)");
    return false;
}

}  // namespace Kestrix
