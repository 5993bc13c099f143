#pragma once

#include <QLoggingCategory>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

#include "PageSink.h"

class QFile;
class QJsonDocument;
class QVariant;
class QWidget;

// What the command families of the page bridge (JsOperations*.cpp) share.
namespace JsOperationsParts {

Q_DECLARE_LOGGING_CATEGORY(lcJsOps)

extern const QString kErrorTitle;

QString compactJson(const QJsonDocument& document);
// The compact JSON of an object or array value; empty for anything else.
QString compactJsonOf(const QVariant& value);

bool onGuiThread();
void postToGui(std::function<void()> work);
// Runs work on the bridge's share of the global pool (see waitForQueued).
void startTask(std::function<void()> work);
// Runs the answer script in the page on the GUI thread, if the page still exists.
void answerOnGuiThread(QPointer<PageSink> page, const QString& script);
// Runs the answer at once (GUI thread).
void answerNow(PageSink* page, const QString& script);

QWidget* parentOf(PageSink* page);
void inform(QWidget* parent, const QString& text, const QString& title = kErrorTitle);
void postAppEvent(uint type, const QString& info = QString(), const QString& id = QString());
QString myId();

// Opens a regular file for reading without waiting on a pipe or device put
// in its place; *opened is where the opened file really is, links and
// folders resolved. Null for anything but a regular file.
std::shared_ptr<QFile> openRegularFile(const QString& path, QString* opened);
// A name for the opened file that always reaches that file, whatever
// happens to its path later.
QString openedFilePath(const QFile& file);

} // namespace JsOperationsParts
