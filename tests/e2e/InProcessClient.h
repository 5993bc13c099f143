#pragma once

#include <QString>

// The program's own plug-ins and windows in the test process, as its start-up
// installs them, with nothing that would leave the test: no update question,
// no outside program started, no event loop ended.
namespace InProcessClient {

// Configured by the file at configFile (base folder of QUORVEL_HOME).
void start(const QString& configFile);
// As the program ends: the pool's long-running tasks stop first; the
// one-login key is given back.
void stop();

} // namespace InProcessClient
