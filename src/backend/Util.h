#pragma once
// Util: small helpers of the backend layer.
#include <optional>
#include <string>

namespace Kestrix {

class Util {
  public:
    // 0, 1 or -1 as `a` is equal to, above or below `b`. Equal texts (or both none)
    // are equal; otherwise both are split at "." and compared component by component
    // as integers (a component that is not a number counts as 0) over the shorter
    // length; the first difference decides; when all compared components are equal
    // the one with more components is the greater. None reads as empty text.
    static int CompareVersions(const std::optional<std::string>& a,
                               const std::optional<std::string>& b);
};

}  // namespace Kestrix
