#pragma once

namespace vcl {

class Thread;

// Starts the worker and runs the event loop until its run has ended, the program's windows taking
// no input and refusing to close meanwhile (InputPause): a recorder that does not answer holds the
// worker, not the user-interface thread, and no window frees what the caller uses after the wait.
// True once the run has ended; false when the program's end request came first, or had come
// already (the worker is then not started). The worker's OnTerminate is taken for the wait; the
// owner keeps the worker, which a ThreadPtr leaves running at the program's end.
bool runAndWait(Thread& worker);

} // namespace vcl
