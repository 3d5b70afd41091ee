#pragma once

namespace pluginkit {

enum class EventKind { MouseDown, MouseUp, MouseMove, Attached, Detached, Other };

// Something the browser tells a plug-in object about its window or input.
class PluginEvent {
public:
    explicit PluginEvent(EventKind kind) : kind_(kind) {}
    virtual ~PluginEvent() = default;
    EventKind kind() const { return kind_; }

private:
    EventKind kind_;
};

struct MouseDownEvent : PluginEvent {
    MouseDownEvent() : PluginEvent(EventKind::MouseDown) {}
};
struct MouseUpEvent : PluginEvent {
    MouseUpEvent() : PluginEvent(EventKind::MouseUp) {}
};
struct MouseMoveEvent : PluginEvent {
    MouseMoveEvent() : PluginEvent(EventKind::MouseMove) {}
};
struct AttachedEvent : PluginEvent {
    AttachedEvent() : PluginEvent(EventKind::Attached) {}
};
struct DetachedEvent : PluginEvent {
    DetachedEvent() : PluginEvent(EventKind::Detached) {}
};

// Where an event comes from.
class PluginEventSource {
public:
    virtual ~PluginEventSource() = default;
    virtual bool isPluginWindow() const { return false; }
};

// The window the browser gave the plug-in object.
class PluginWindow : public PluginEventSource {
public:
    bool isPluginWindow() const override { return true; }
};

} // namespace pluginkit
