#include "WebPageAccess.h"

#include <QDebug>
#include <QWidget>

namespace WebPageAccess {

QWidget* createToolsPage(QWidget* parent)
{
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("webToolsPage"));
    return page;
}

QWidget* createMinePage(QWidget* parent)
{
    return new QWidget(parent);
}

void runScript(QWidget* page, const QString& script)
{
    Q_UNUSED(page);
    Q_UNUSED(script);
}

void reloadPage(QWidget* page)
{
    Q_UNUSED(page);
}

QString openTabScript(const QString& type)
{
    return type;
}

} // namespace WebPageAccess
