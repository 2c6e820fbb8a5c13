#include "tutorial/Overlays.h"

#include <cmath>

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/scene/Scene.h"
#include "ui/RootCanvas.h"

namespace Kestrix::Overlays {

void Load(const std::string& name, const std::string& tag, std::function<void(Node*)> placed) {
    AssetStore* assets = AssetStore::TryInstance();
    if (!assets) {
        Log::Error(tag + " Error: no asset store to load " + name + " from");
        if (placed) placed(nullptr);
        return;
    }
    assets->LoadTemplate(name, [name, tag, placed](std::shared_ptr<Node> node) {
        if (!node) {
            Log::Error(tag + " Error: Unable to load " + name);
            if (placed) placed(nullptr);
            return;
        }
        RootCanvas* root = Scene::FindFirst<RootCanvas>();
        if (!root) {
            Log::Error(tag + " Error: Unable to find RoodCanvas");
            if (placed) placed(nullptr);
            return;
        }
        Node& added = root->GetNode().AddChild(std::move(node));
        if (placed) placed(&added);
    });
}

Vec2 WorldScale(const Node& node) {
    const Affine w = node.WorldTransform();
    return {std::hypot(w.a, w.b), std::hypot(w.c, w.d)};
}

Vec2 CanvasToLocal(const Node& node, Vec2 canvasPoint) {
    Affine inverse;
    if (!node.WorldTransform().Invert(inverse)) return canvasPoint;
    return inverse.Apply(canvasPoint);
}

}  // namespace Kestrix::Overlays
