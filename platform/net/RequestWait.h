#pragma once
// Runs blocking work (a request) on a worker thread while the calling user-interface thread
// waits in a local event loop that takes no user input: windows stay painted and answer the
// window manager, but no click, key or close of a window can start anything meanwhile.
#include <functional>

namespace net {

// Runs `work` and returns when it has ended; an exception of `work` is thrown here. Without an
// application object the work simply runs on the calling thread.
void RunWhileWindowsWait(const std::function<void()> &work);

// True while RunWhileWindowsWait waits for work (a handler that would start a second network
// operation, e.g. a timer, waits until it is false).
bool RequestInProgress();

} // namespace net
