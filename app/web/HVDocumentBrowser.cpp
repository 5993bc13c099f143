/*
 * Overrides the page-command handler with an empty body, so commands are dropped.
 */
#include "HVDocumentBrowser.h"

HVDocumentBrowser::HVDocumentBrowser(QWidget* parent)
    : HVBrowserFrame(parent)
{
}

void HVDocumentBrowser::handleJsCommand(const QString&, const QVariantMap&)
{
}
