#pragma once

// SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C) quit the event loop normally, so the
// program leaves through its usual exit path and keeps what it must save.
void QuitOnTerminationSignals();
