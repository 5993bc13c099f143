#pragma once

#include "Downloader.h"
#include "UpdaterParams.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>

// Shows one of the argument faults the user is told about (title, text).
using UpdaterErrorBox = std::function<void(const QString& title, const QString& text)>;

// The update log, "config/update.log" under the program's writable base folder.
QString updaterLogPath();
// The process's message handler: one line per message, appended to the log.
void updaterMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message);
// One log line without its line end.
QString updaterLogLine(
    QtMsgType type, const QMessageLogContext& context, const QString& message, const QDateTime& time);
// The text with the query of every http(s) address masked: signed download
// addresses carry their signature there.
QString redactUrlQueries(const QString& text);

// Reads the last argument into params; false (after its log line or its box)
// when the update cannot run.
bool parseUpdaterArgs(UpdaterParams& params);
bool parseUpdaterArgs(UpdaterParams& params, const QStringList& arguments, const UpdaterErrorBox& errorBox);

// TLS trust for the download from the client's configuration: "UpdateCaFile"
// names a CA to trust instead of the system's; plain http only when "ApiUrl"
// is plain http.
Downloader::Policy updaterPolicy(const QString& configFile);

// The whole program; returns the exit code (always 0).
int runUpdater(int argc, char** argv);
