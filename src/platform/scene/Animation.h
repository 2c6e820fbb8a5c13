#pragma once
// Curve-driven animations on a node.
//
// A clip has a duration and an apply function that sets the node's look for a
// progress t in [0, 1]. Play() starts a clip from t = 0; when it reaches its end it
// applies t = 1 and runs the completion callback (once). Playing another clip
// replaces the running one without calling its completion. Clips are set up with
// the screen's assets (the template builders).
#include <functional>
#include <map>
#include <string>

#include "platform/scene/Node.h"

namespace Kestrix {

class Animation : public Component {
  public:
    struct Clip {
        float duration = 0.25f;
        std::function<void(Node&, float t)> apply;
    };

    void AddClip(const std::string& name, Clip clip) { _clips[name] = std::move(clip); }
    bool HasClip(const std::string& name) const { return _clips.contains(name); }
    // Starts `name`; false (and nothing happens) when there is no such clip.
    bool Play(const std::string& name, std::function<void()> onComplete = nullptr,
              float speed = 1.0f);
    void Stop();
    bool IsPlaying() const { return !_current.empty(); }
    const std::string& Current() const { return _current; }
    float Duration(const std::string& name) const;

  protected:
    void Update(float dt) override;

  private:
    std::map<std::string, Clip> _clips;
    std::string _current;
    float _elapsed = 0;
    float _speed = 1;
    std::function<void()> _onComplete;
};

}  // namespace Kestrix
