#pragma once

// The web engine's start and stop around the program's run. QtWebEngine runs
// its sub-processes from its own helper program, so this process is always
// the browser process.

// Before the application object exists: prepares the engine; returns -1.
int initializeCef();
// After the event loop has ended, before the platform goes down.
void shutdownCef();

// Before the first page: the settings that depend on the configuration.
// Remote debugging is offered only with DevTools=1, and only on the
// loopback address.
void applyEngineSettings();
