#include "program/mainwindow/TerminationSignals.h"

#include "platform/vcl/HandlerGuard.h"

TerminationSignals::TerminationSignals(std::function<void(int signal)> action)
    : requests_([action = std::move(action)](int signal) {
          if (action)
              vcl::runGuarded([&action, signal] { action(signal); });
      }) {}
