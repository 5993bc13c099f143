#pragma once

#include <QString>

// The program module's string resources, compiled in from resources/identity/:
// for the main program 10000 is the identity record and 10001 the version code,
// for the launcher 10000 is the module to load and 10001 its identity record.
// Any other id, or an id without a text, gives an empty string.
QString programString(int id);
