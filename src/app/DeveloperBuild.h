#pragma once
// Whether this build is a developer build: developer switches change game rules and
// log output is written only in one. The one place the app reads the build's kind.

namespace Kestrix {

constexpr bool IsDeveloperBuild() {
#ifdef KESTRIX_DEVELOPER_BUILD
    return true;
#else
    return false;
#endif
}

}  // namespace Kestrix
