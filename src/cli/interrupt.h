// Ctrl+C for the commands that run long: a handler that only sets a flag, installed for the
// lifetime of a guard, and the flag the runs' observers ask.
#pragma once

#include <csignal>

namespace keltora::cli {

// Whether Ctrl+C was pressed since the current guard was installed.
bool interrupted();

// Installs the Ctrl+C handler for the lifetime of the object, then restores the old one.
class InterruptGuard {
  public:
    InterruptGuard();
    ~InterruptGuard();
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

  private:
    struct sigaction previous_ {};
};

} // namespace keltora::cli
