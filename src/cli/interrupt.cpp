// The Ctrl+C flag and its handler.
#include "cli/interrupt.h"

namespace keltora::cli {
namespace {

// Set by the SIGINT handler. A signal handler can only reach static storage, so this is
// the one flag of the program that is not passed around.
volatile std::sig_atomic_t interruptFlag = 0;

extern "C" void onInterrupt(int)
{
    interruptFlag = 1;
}

} // namespace

bool interrupted()
{
    return interruptFlag != 0;
}

InterruptGuard::InterruptGuard()
{
    interruptFlag = 0;
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, &previous_);
}

InterruptGuard::~InterruptGuard()
{
    sigaction(SIGINT, &previous_, nullptr);
}

} // namespace keltora::cli
