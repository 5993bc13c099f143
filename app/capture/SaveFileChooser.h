#pragma once

#include <QString>

#include <functional>

class QWidget;

// Asks the user where to save a file (parent, caption, start path, filter);
// an empty answer cancels. The default is the desktop's save dialog.
using SaveFileChooser = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

// An empty function restores the default.
void setSaveFileChooser(SaveFileChooser chooser);
QString chooseSaveFile(QWidget* parent, const QString& caption, const QString& start, const QString& filter);

// Tells the user a file could not be written, without blocking the caller.
void showSaveFailure(QWidget* parent, const QString& caption, const QString& path);
