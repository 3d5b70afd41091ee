#pragma once

#include <functional>

class QObject;

namespace vcl {

// A handler bound to an object: called with the object that raised the event.
using NotifyEvent = std::function<void(QObject* sender)>;

} // namespace vcl
