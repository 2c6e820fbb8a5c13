/*
 * Runs one clip at a time on a node. Play records the clip's name and asks for frames, and Update
 * turns elapsed time into progress for the clip's apply function. An empty name means idle, so
 * Stop and a finished clip both clear it.
 */
#include "platform/scene/Animation.h"

#include <algorithm>

namespace Kestrix {

bool Animation::Play(const std::string& name, std::function<void()> onComplete, float speed) {
    auto it = _clips.find(name);
    if (it == _clips.end()) return false;
    _current = name;
    _elapsed = 0;
    _speed = speed > 0 ? speed : 1;
    _onComplete = std::move(onComplete);
    SetWantsUpdate(true);  // only a playing animation needs frames
    if (it->second.apply) it->second.apply(GetNode(), 0);
    return true;
}

void Animation::Stop() {
    _current.clear();
    _onComplete = nullptr;
    SetWantsUpdate(false);
}

float Animation::Duration(const std::string& name) const {
    auto it = _clips.find(name);
    return it == _clips.end() ? 0 : it->second.duration;
}

void Animation::Update(float dt) {
    if (_current.empty()) return;
    auto it = _clips.find(_current);
    if (it == _clips.end()) {
        Stop();
        return;
    }
    const Clip& clip = it->second;
    _elapsed += dt * _speed;
    // With duration 0.25, speed 2 and 0.1 s steps, t is 0.8, then 1; a zero duration ends on the
    // first update.
    const float t = clip.duration > 0 ? std::min(1.0f, _elapsed / clip.duration) : 1.0f;
    if (clip.apply) clip.apply(GetNode(), t);
    if (t >= 1.0f) {
        // Clearing the state after the callback would wipe out a clip that the callback starts.
        auto done = std::move(_onComplete);
        _current.clear();
        _onComplete = nullptr;
        SetWantsUpdate(false);
        if (done) done();  // may play the next clip
    }
}

}  // namespace Kestrix
