#pragma once

#include "HVBrowserFrame.h"

#include <QString>

// A frame that loads nothing by itself and takes no page commands.
class HVDocumentBrowser : public HVBrowserFrame
{
    Q_OBJECT

public:
    explicit HVDocumentBrowser(QWidget* parent = nullptr);

protected:
    void handleJsCommand(const QString& type, const QVariantMap& params) override;

private:
    QString m_text;
};
