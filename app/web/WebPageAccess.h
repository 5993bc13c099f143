#pragma once

#include <QString>

class QWidget;

// The window's reach into its embedded pages: the tools page, the mine page
// and scripts run in them. One place, so the windows need not know the
// browser frame's class.
namespace WebPageAccess {

// The tools page (object name "webToolsPage"), loading the tools address.
QWidget* createToolsPage(QWidget* parent);
// The mine page.
QWidget* createMinePage(QWidget* parent);
// Runs a script in a page once it has finished loading; earlier scripts
// wait and run in order.
void runScript(QWidget* page, const QString& script);
void reloadPage(QWidget* page);
// The script that opens the tab of a page code in the tools page.
QString openTabScript(const QString& type);

} // namespace WebPageAccess
