#pragma once

namespace vcl {

// The program has been asked to end (a termination signal, the session's end): its event loops
// are ending. From then on no window asks anything (an answer during the end is no choice), no
// click on a button, menu item or grid button runs its handler, and nothing starts a new recorder
// or service operation. Set once, from the user-interface thread;
// read from any thread.
void requestProgramEnd();
bool programEndRequested();

} // namespace vcl
