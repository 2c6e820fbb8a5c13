/*
 * Loads a template through the asset store and hands its node over to the root canvas, reporting
 * success and failure alike through the one callback.
 */
#include "tutorial/Overlays.h"

#include "platform/Assets.h"
#include "platform/Log.h"
#include "platform/scene/Scene.h"
#include "ui/RootCanvas.h"

namespace Kestrix::Overlays {

void Load(const std::string& name, const std::string& tag, std::function<void(Node*)> placed) {
    AssetStore* assets = AssetStore::TryInstance();
    if (!assets) {
        Log::Error(tag + " Error: no asset store to load " + name + " from");
        // Without a store the callback runs before Load returns.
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
        // The canvas takes ownership here; `placed` gets only a plain pointer to a node already in
        // the scene.
        Node& added = root->GetNode().AddChild(std::move(node));
        if (placed) placed(&added);
    });
}

}  // namespace Kestrix::Overlays
