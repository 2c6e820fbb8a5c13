/*
 * Compares dotted version texts and answers whether the device is a tablet, from which the
 * reference resolution follows. The device answer is computed on first request and kept until
 * ResetEnvironmentInfo; the version comparison keeps no state.
 */
#include "backend/Util.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <vector>

#include "platform/Device.h"
#include "platform/ProcessState.h"

namespace Kestrix {
namespace {

std::vector<int64_t> Components(const std::string& version) {
    std::vector<int64_t> out;
    size_t start = 0;
    while (true) {
        const size_t dot = version.find('.', start);
        // The last part has no dot after it, and npos as the length takes the rest. A trailing dot
        // adds a zero: "1." gives 1, 0.
        std::string_view part =
            std::string_view(version).substr(start, dot == std::string::npos ? dot : dot - start);
        // Read like a lenient integer parse: surrounding blanks and a leading "+" are fine.
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.front())))
            part.remove_prefix(1);
        while (!part.empty() && std::isspace(static_cast<unsigned char>(part.back())))
            part.remove_suffix(1);
        if (part.size() > 1 && part.front() == '+') part.remove_prefix(1);
        int64_t number = 0;
        auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), number);
        // The whole part has to be a number: "2b" stops early and counts as 0, as do an empty part
        // and a value too large for 64 bits.
        if (ec != std::errc() || end != part.data() + part.size()) number = 0;
        out.push_back(number);
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    return out;
}

std::optional<Util::EnvironmentInfo>& CachedEnvironment() {
    static std::optional<Util::EnvironmentInfo> info;
    return info;
}

}  // namespace

// The reference is valid only until ResetEnvironmentInfo. Without a Device the answer is "not a
// tablet", and it is cached like any other.
const Util::EnvironmentInfo& Util::GetEnvironmentInfo() {
    auto& cached = CachedEnvironment();
    if (!cached) {
        EnvironmentInfo info;
        const Device* device = Device::TryInstance();
        info.IsTablet = device ? Device::IsTabletScreen(device->GetScreen()) : false;
        cached = info;
    }
    return *cached;
}

Util::Resolution Util::GetReferenceResolution() {
    return GetEnvironmentInfo().IsTablet ? Resolution{1136, 852} : Resolution{1136, 640};
}

void Util::ResetEnvironmentInfo() {
    CachedEnvironment().reset();
}

int Util::CompareVersions(const std::optional<std::string>& a,
                          const std::optional<std::string>& b) {
    if (a == b) return 0;
    const auto left = Components(a.value_or(""));
    const auto right = Components(b.value_or(""));
    const size_t common = std::min(left.size(), right.size());
    // Components compare as numbers, so "1.10" is above "1.2".
    for (size_t i = 0; i < common; ++i) {
        if (left[i] != right[i]) return left[i] > right[i] ? 1 : -1;
    }
    // Length decides last, even for zeros: "1.2" is below "1.2.0".
    if (left.size() == right.size()) return 0;
    return left.size() > right.size() ? 1 : -1;
}

namespace {
const ProcessState::Registration registration{"Util", ProcessState::RANK_BACKEND,
                                              &Util::ResetEnvironmentInfo};
}  // namespace

}  // namespace Kestrix
