#pragma once
// Util: small helpers of the backend layer and the device questions of the layout code.
#include <optional>
#include <string>

namespace Kestrix {

class Util {
  public:
    struct EnvironmentInfo {
        bool IsTablet = false;
        std::string OS = "android";
        std::string Store_ = "Kestrix";
        float DevicePixelRatio = 1;
    };
    struct Resolution {
        int width = 0;
        int height = 0;
    };

    // The device's environment, worked out once from the device's screen and cached.
    // Tablet: longer side / shorter side below 1.7 and a diagonal above 6.5 inches.
    static const EnvironmentInfo& GetEnvironmentInfo();
    // 1136 x 640, or 1136 x 852 on tablets.
    static Resolution GetReferenceResolution();
    static float GetTabletReferenceResolutionScale() { return 1.33125f; }
    // Forgets the cached environment (a new test world, another screen).
    static void ResetEnvironmentInfo();

    // 0, 1 or -1 as `a` is equal to, above or below `b`. Equal texts (or both none)
    // are equal; otherwise both are split at "." and compared component by component
    // as integers (a component that is not a number counts as 0) over the shorter
    // length; the first difference decides; when all compared components are equal
    // the one with more components is the greater. None reads as empty text.
    static int CompareVersions(const std::optional<std::string>& a,
                               const std::optional<std::string>& b);
};

}  // namespace Kestrix
