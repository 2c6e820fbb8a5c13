#pragma once
// DebugOutput: the on-screen error console of debug builds. It listens to the log,
// keeps the last MAX_RECORDS error lines in arrival order, and after each one rewrites
// its two texts: the main text with every message in red and its origin in light blue
// below it (colour tags), and the shadow text with the same lines uncoloured. In other
// builds both texts are hidden and nothing is kept.
//
// The log calls the listener on the thread that logs (the main thread in practice).
#include <deque>
#include <string>

#include "platform/scene/Components.h"
#include "platform/scene/Node.h"

namespace Kestrix {

class DebugOutput : public Component {
  public:
    static constexpr size_t MAX_RECORDS = 9;
    static constexpr const char* MESSAGE_COLOR = "#FF0000";  // (255, 0, 0)
    static constexpr const char* STACK_COLOR = "#00BBFF";    // (0, 187, 255)

    struct Record {
        std::string Message;
        std::string Stack;  // where it came from: the frame it was logged on
    };

    Ref<Text> OnScreenText, OnScreenTextShadow;

    void Add(const std::string& message, const std::string& stack);
    const std::deque<Record>& Records() const { return _records; }

  protected:
    void Start() override;
    void OnDestroy() override;

  private:
    void Rebuild();
    std::deque<Record> _records;
    int _listener = -1;
};

}  // namespace Kestrix
