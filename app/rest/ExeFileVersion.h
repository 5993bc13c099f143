#pragma once

#include <QString>

// The file version of the running program, as the build stamped it.
QString getExeFileVersion();
