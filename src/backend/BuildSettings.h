#pragma once
// Settings fixed per build, with the run-time overrides the app applies from its
// command line (the embedded backend's loopback address, a --server URL).
#include <string>

namespace Kestrix {

struct BuildSettings {
    // The production backend. The base URL ends with "/": the API version and the
    // service name are appended to it ("<base>1.2/object.get").
    static constexpr const char* DEFAULT_BASE_URL = "https://api.kestrix.invalid/";
    // The application id the backend knows this game by (18 decimal digits).
    static constexpr const char* APPLICATION_ID = "550000000000000055";
    // Store product ids are this prefix followed by a store record's "item".
    static constexpr const char* PRODUCT_ID_PREFIX = "com.kestrix.bingo.";

    // The game's page in the store and its review page.
    static constexpr const char* STORE_PAGE_URL = "https://kestrix.invalid/get";
    static constexpr const char* STORE_REVIEW_URL = "https://kestrix.invalid/get#reviews";
    // The advertising partners' privacy policy (the consent dialog's cancel button).
    static constexpr const char* AD_PARTNERS_PRIVACY_URL = "https://kestrix.invalid/privacy/ads";
    // Deep links are this base followed by the link's name ("spinforchips", ...).
    static constexpr const char* DEEP_LINK_BASE_URL = "https://kestrix.invalid/link/";

    static inline std::string BaseUrl = DEFAULT_BASE_URL;
};

}  // namespace Kestrix
