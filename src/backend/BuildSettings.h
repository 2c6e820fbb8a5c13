#pragma once
// Settings fixed per build, with the run-time overrides the app applies from its
// command line (the embedded backend's loopback address, a --server URL).
#include <cstddef>
#include <string>

#include "platform/HttpClient.h"

namespace Kestrix {

struct BuildSettings {
    // The production backend. The base URL ends with "/": the API version and the
    // service name are appended to it ("<base>1.2/object.get").
    static constexpr const char* DEFAULT_BASE_URL = "https://api.kestrix.invalid/";
    // The application id the backend knows this game by (18 decimal digits).
    static constexpr const char* APPLICATION_ID = "550000000000000055";
    // Store product ids are this prefix followed by a store record's "item".
    static constexpr const char* PRODUCT_ID_PREFIX = "com.kestrix.bingo.";

    // Pages the interface opens: the game's store page, its rating page, the terms
    // of service and the advertising partners' privacy page.
    static constexpr const char* STORE_PAGE_URL = "https://kestrix.invalid/store";
    static constexpr const char* RATING_PAGE_URL = "https://kestrix.invalid/store/review";
    static constexpr const char* TERMS_PAGE_URL = "https://kestrix.invalid/terms";
    static constexpr const char* PARTNER_PRIVACY_PAGE_URL = "https://kestrix.invalid/partners";
    // The game's own privacy policy, and the address feedback mail goes to.
    static constexpr const char* PRIVACY_PAGE_URL = "https://kestrix.invalid/privacy";
    static constexpr const char* FEEDBACK_ADDRESS = "feedback@kestrix.invalid";
    // Deep links are this base followed by the link's name ("kestrix://spinforchips"): the
    // game's own URL scheme, which its desktop entry registers, so a link opened in a
    // browser comes to the game.
    static constexpr const char* URL_SCHEME = "kestrix";
    static constexpr const char* DEEP_LINK_BASE_URL = "kestrix://";

    // The run-time overrides are class-level state, main thread only (registered with
    // ProcessState; Reset() gives back the build's values).
    static std::string BaseUrl;  // DEFAULT_BASE_URL unless overridden
    // Largest answer body the backend client accepts (16 MiB, far above the largest
    // static data); a longer answer fails like any transport failure.
    static size_t MaxAnswerBytes;
    static void Reset();
};

}  // namespace Kestrix
