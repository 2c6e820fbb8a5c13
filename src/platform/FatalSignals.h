#pragma once
// FatalSignals: a crash leaves a report for the next start. Install() sets handlers
// for the fatal signals (segmentation fault, bus error, abort, illegal instruction,
// floating-point error) that write one line naming the signal to a file and then let
// the signal end the process as it would have. TakeReport() at the next start reads
// that file and removes it.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace Kestrix {

class FatalSignals {
  public:
    static constexpr const char* FILE_NAME = "fatal_crash.txt";
    // A report is cut to this many bytes.
    static constexpr size_t MAX_REPORT_BYTES = 1024;

    // Once per process; later calls change only the file.
    static void Install(const std::filesystem::path& dataDirectory);
    // The report a crashed earlier run left, removed from the disk; nullopt when none.
    static std::optional<std::string> TakeReport(const std::filesystem::path& dataDirectory);
};

}  // namespace Kestrix
