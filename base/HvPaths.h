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

    // Makes a relative QUORVEL_HOME absolute in this process's environment,
    // once at start: programs started from here (a restart runs in the
    // program's folder, not the caller's) then use the same folder.
    static void pinBaseDir();

    // baseDir() joined with a relative path such as "config/jztwfn.sys".
    static QString path(const QString& relative);

    // Creates the folder and its missing parents; the folder itself and every
    // parent made here are private to the user (0700). False when it cannot
    // be made.
    static bool makePrivateDir(const QString& dir);

    // Creates an empty file that only the user may read and write (0600), or
    // narrows an existing one to that. False when neither works.
    static bool makePrivateFile(const QString& path);

    // Narrows those of the program's writable folders that exist (left by an
    // older version) to 0700; creates none.
    static void protectFolders();

    static constexpr auto kHomeVariable = "QUORVEL_HOME";
};
