#pragma once

#include <QString>

// Logging set-up: routes every Qt message (qDebug, qCWarning, ...) to a
// rotating log file configured by a small INI file:
//
//   [log]
//   file = logs/quorvel.log      ; relative paths are under HvPaths::baseDir()
//   level = info                 ; debug, info, warning, critical
//   maxFileSize = 10485760       ; bytes before the file rotates
//   maxFiles = 5
//   console = false              ; also echo to stderr
//   [categories]
//   api = debug                  ; per-category level, names as the code uses them
//
// Every line passes through LogRedactor and LogManager's ignore list.
class LoggerHelper final
{
public:
    // Reads configFile (defaults when it is missing) and installs the
    // message handler. Returns false when the log file cannot be opened; the
    // Qt default handler then stays in place.
    static bool initialize(const QString& configFile);

    // Renames the log file to "<name>_<suffix>.<ext>" and goes on writing
    // there (after a login the file carries the user's name).
    static void setLogFileSuffix(const QString& suffix);

    // The file currently written, empty before initialize().
    static QString logFilePath();

    // Flushes the file; lines written before return are on disk.
    static void flush();

    // Restores Qt's default handler and closes the file.
    static void shutdown();
};
