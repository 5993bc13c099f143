#pragma once

// The web engine's start and stop around the program's run. QtWebEngine runs
// its sub-processes from its own helper program, so this process is always
// the browser process.

// Before the application object exists: prepares the engine; returns -1.
// It also installs Qt's global share context, not yet created, so that
// neither Qt nor the engine loads the GL driver while the application object
// is made: a login window does not need it.
int initializeCef();
// Before the first web profile, on the GUI thread: creates that share
// context (once). The engine reads it when its first profile starts it.
void createEngineShareContext();
// Right before the first web profile, on the GUI thread: the engine's
// switches that do not depend on the configuration, then the share context.
void prepareEngineStart();
// After the event loop has ended, before the platform goes down.
void shutdownCef();

// Before the first page: the settings that depend on the configuration.
// Remote debugging is offered only with DevTools=1, and only on the
// loopback address.
void applyEngineSettings();
