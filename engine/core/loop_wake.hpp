// loop_wake: ends the main loop's idle wait from any thread. A window that shows an unchanged
// picture sleeps between slow frames; work finished elsewhere (a network answer, a socket's
// message) signals here so the frame that shows it runs at once instead of at the next slow tick.
//
// One process-wide signal: signal() from any thread; the waiting side polls descriptor() (readable
// once signalled) and calls clear() when it wakes. A signal given while nobody waits ends the
// next wait at once, so none is lost between a frame's poll and its wait.
#pragma once

namespace velkstra::loop_wake {

void signal();
// -1 where the platform gave none (the wait then only times out).
int descriptor();
// Drops a pending signal.
void clear();

}  // namespace velkstra::loop_wake
