#pragma once

// A write to a socket whose peer has gone raises SIGPIPE, and its default
// action ends the process with no dump. gloox writes with send(..., 0), so a
// server that drops the connection at the wrong moment would kill the client.
// The platform's init and the XMPP account ignore SIGPIPE for the whole
// process; every program's main() should call ignore() first thing as well
// (the quorvel, starter and updater mains are to do so). A dropped peer is
// then an ordinary write error (EPIPE).
namespace HVBrokenPipe {

// Sets SIGPIPE to "ignore" for the process; safe to call any number of times
// and from any thread.
void ignore();

// Whether SIGPIPE is ignored right now.
bool ignored();

} // namespace HVBrokenPipe
