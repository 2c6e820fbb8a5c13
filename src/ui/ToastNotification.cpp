/*
 * Shows short messages on a banner that the scene already contains, sliding it in from above the
 * top edge and out again. CreateToaster finds the banner and hands over to Show, which applies a
 * placement, sets the text and starts the animator's intro. When the intro ends, a timer is
 * started that calls Hide, and the end of the outro deactivates the node. There is one banner and
 * no queue, so a new message replaces the one on show.
 */
#include "ui/ToastNotification.h"

#include "platform/Log.h"
#include "platform/scene/Scene.h"

namespace Kestrix {

// Returns nullptr, after logging the message, when the scene has no toast, so callers that use the
// result must check it.
ToastNotification* ToastNotification::CreateToaster(const std::string& msg, float duration,
                                                    std::optional<Placement> at) {
    ToastNotification* toast = Scene::FindFirst<ToastNotification>();
    if (!toast) {
        Log::Error(std::string("[") + LOG_TAG + "] The scene has no toast to show: " + msg);
        return nullptr;
    }
    toast->Show(msg, duration, at);
    return toast;
}

void ToastNotification::Awake() {
    Connect();
}

void ToastNotification::Connect() {
    // Both Awake and Show call this, so Show works whichever comes first. It must run once only: a
    // second pass would record an already changed placement as the built one.
    if (_connected) return;
    _connected = true;
    Node& node = GetNode();
    if (!MessageText) {
        Log::Warning("AutoConnectPointer: User did not hook up MessageText in " + node.Name());
        if (Node* found = node.FindDescendant("MessageText"))
            MessageText = found->GetComponent<Text>();
    }
    if (!ContentObject) {
        Log::Warning("AutoConnectPointer: User did not hook up ContentObject in " + node.Name());
        ContentObject = node.FindDescendant("Content");
    }
    Node* content = ContentObject.Get();
    Text* text = MessageText.Get();
    const Image* panel = content ? content->GetComponent<Image>() : nullptr;
    // Keeps the look the node was built with, which Show falls back on when no placement is given.
    // The negative margin is a marker that tells Place to use the measured _textInset. Both have
    // to be captured before the first Place, which overwrites the sizes they come from.
    _built = {node.position,
              content ? content->size : node.size,
              text ? text->fontSize : 0,
              panel ? panel->sprite : "",
              {-1, -1},
              node.DrawOrder()};
    if (content && text) _textInset = content->size - text->GetNode().size;
    Place(_built);
    _animator = node.GetComponent<UIAnimator>();
    if (!_animator) {
        Log::Error(std::string("[") + LOG_TAG + "] " + node.Name() + " has no animator");
    } else {
        Ref<ToastNotification> self = this;
        // Position 0 is the resting place and 1 is off screen. With rest at y 60 and away at y
        // -70, a Position of 0.5 gives 60 - 130 * 0.5 = -5. Both ends are read at each update, so
        // a new placement needs no new callback.
        _animator->OnUpdateProgress = [self](UIAnimator& a) {
            ToastNotification* toast = self.Get();
            if (!toast) return;
            const Vec2 rest = toast->_restPosition, away = toast->_offscreenPosition;
            a.GetNode().position = {rest.x, rest.y + (away.y - rest.y) * a.Position};
        };
        _animator->OnNotifyIntroComplete = [self](UIAnimator&) {
            if (ToastNotification* toast = self.Get()) toast->OnIntroComplete();
        };
        _animator->OnNotifyOutroComplete = [self](UIAnimator&) {
            if (ToastNotification* toast = self.Get()) {
                toast->_showing = false;
                toast->GetNode().SetActive(false);
            }
        };
    }
    node.position = _offscreenPosition;
    node.SetActive(false);
}

const std::string& ToastNotification::Message() const {
    static const std::string NONE;
    return MessageText ? MessageText->text : NONE;
}

// An empty panel or a font size of 0 or less leaves the current value alone, while a draw order of
// 0 or less takes the built one.
void ToastNotification::Place(const Placement& at) {
    Node& node = GetNode();
    node.size = at.size;
    node.SetDrawOrder(at.drawOrder > 0 ? at.drawOrder : _built.drawOrder);
    if (Node* content = ContentObject.Get()) {
        content->size = at.size;
        Image* panel = content->GetComponent<Image>();
        if (panel && !at.panel.empty()) panel->sprite = at.panel;
    }
    if (Text* text = MessageText.Get()) {
        // A margin counts on both sides: a 400 x 100 banner with margin {20, 10} leaves 360 x 80
        // for the text.
        const Vec2 inset = at.margin.x >= 0 ? at.margin * 2.0f : _textInset;
        text->GetNode().size = at.size - inset;
        if (at.fontSize > 0) text->fontSize = at.fontSize;
    }
    _restPosition = at.center;
    // y grows downwards from the layout's top edge: off screen, the whole banner sits
    // above that edge.
    _offscreenPosition = {at.center.x, -at.size.y / 2 - 20};
}

void ToastNotification::Show(const std::string& msg, float duration, std::optional<Placement> at) {
    Connect();
    Place(at.value_or(_built));
    _duration = duration;
    // Drops the timer of the previous message, which would otherwise hide the new one too early.
    _leave.Cancel();
    if (Text* text = MessageText.Get()) text->text = msg;
    GetNode().SetActive(true);
    _showing = true;
    if (UIAnimator* animator = _animator.Get()) animator->TriggerIntro(0);
}

void ToastNotification::OnIntroComplete() {
    // The duration counts from the end of the intro, not from Show. INDEFINITE_WAIT starts no
    // timer, so the banner stays until Hide is called.
    if (_duration == INDEFINITE_WAIT) return;
    FrameLoop* loop = FrameLoop::TryInstance();
    if (!loop) return;
    Ref<ToastNotification> self = this;
    _leave = loop->Delay(_duration, [self] {
        if (ToastNotification* toast = self.Get()) toast->Hide();
    });
}

void ToastNotification::Hide() {
    _leave.Cancel();
    if (!_showing) return;
    // With an animator, _showing stays true until the outro has finished and its callback
    // deactivates the node; without one both happen at once.
    if (UIAnimator* animator = _animator.Get()) {
        animator->TriggerOutro();
    } else {
        _showing = false;
        GetNode().SetActive(false);
    }
}

}  // namespace Kestrix
