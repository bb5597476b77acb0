#pragma once

// SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C) quit the event loop normally, so the
// program leaves through its usual exit path and keeps what it must save. Installed first thing,
// so a signal that comes while start-up still reads its files is held until the loop can act.
void QuitOnTerminationSignals();

// True once such a signal has come (taken in as soon as any event loop runs, or on this call).
bool TerminationRequested();
