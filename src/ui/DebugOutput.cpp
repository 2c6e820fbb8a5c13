/*
 * Turns each error line from the log into a record and redraws the console texts from the records
 * kept. Start registers the listener in debug builds only, and OnDestroy takes it out again. A
 * logged line passes from the listener to Add, which drops the oldest records before Rebuild
 * writes the texts anew.
 */
#include "ui/DebugOutput.h"

#include "platform/Device.h"
#include "platform/FrameLoop.h"
#include "platform/Log.h"

namespace Kestrix {

void DebugOutput::Start() {
    const Device* device = Device::TryInstance();
    if (!device || !device->IsDebugBuild()) {
        for (const Ref<Text>& text : {OnScreenText, OnScreenTextShadow}) {
            if (Text* t = text.Get()) t->GetNode().SetActive(false);
        }
        return;
    }
    // The listener captures a Ref, not a raw pointer, and checks it on each call, so a line logged
    // once the component is gone is dropped.
    Ref<DebugOutput> self = this;
    _listener = Log::AddErrorListener([self](std::string_view line) {
        DebugOutput* output = self.Get();
        if (!output) return;
        const FrameLoop* loop = FrameLoop::TryInstance();
        output->Add(std::string(line), "frame " + std::to_string(loop ? loop->FrameCount() : 0));
    });
}

void DebugOutput::OnDestroy() {
    if (_listener >= 0) Log::RemoveErrorListener(_listener);
    _listener = -1;
}

void DebugOutput::Add(const std::string& message, const std::string& stack) {
    _records.push_back({message, stack});
    while (_records.size() > MAX_RECORDS) _records.pop_front();
    Rebuild();
}

void DebugOutput::Rebuild() {
    std::string text, shadow;
    for (const Record& r : _records) {
        if (!text.empty()) {
            text += '\n';
            shadow += '\n';
        }
        text += std::string("<color=") + MESSAGE_COLOR + ">" + r.Message +
                "</color>\n<color=" + STACK_COLOR + ">" + r.Stack + "</color>";
        shadow += r.Message + "\n" + r.Stack;
    }
    if (Text* t = OnScreenText.Get()) t->text = text;
    if (Text* t = OnScreenTextShadow.Get()) t->text = shadow;
}

}  // namespace Kestrix
