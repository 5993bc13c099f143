#pragma once

#include <QString>

// The one place that decides where the program's writable folders live.
// Every path helper of the program builds on baseDir().
class HvPaths final
{
public:
    // QUORVEL_HOME when set, else the folder of the running program (no
    // trailing "/").
    static QString baseDir();

    // baseDir() joined with a relative path such as "config/jztwfn.sys".
    static QString path(const QString& relative);

    static constexpr auto kHomeVariable = "QUORVEL_HOME";
};
