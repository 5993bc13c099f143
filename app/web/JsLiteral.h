#pragma once

#include <QString>

// Scripts that the client builds from values run in pages: every value goes
// in through these helpers, so a quote or a backslash in it stays inside its
// string and cannot end the literal early.

// A single-quoted JavaScript string literal holding text exactly.
QString jsStringLiteral(const QString& text);

// True for a page function name the client may call: identifiers joined by
// dots ("cb", "window.jsBundle.onDone"). Callback names come from pages.
bool isJsFunctionName(const QString& name);

// "name(<literal>, <literal>...)" with every argument as a string literal;
// empty when name is not a function name.
QString jsCallScript(const QString& name, const QStringList& arguments);
