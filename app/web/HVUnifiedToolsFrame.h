#pragma once

#include "HVBrowserFrame.h"

#include <QHash>

// The page of the web tools window. Commands it knows go through its own
// table; the rest go on to the frame's default handling.
class HVUnifiedToolsFrame : public HVBrowserFrame
{
public:
    explicit HVUnifiedToolsFrame(QWidget* parent = nullptr);

    // Runs the screenshot tool and hands the picture (or the cancel) to the
    // page; with "isHide" the client's windows stay out of the picture.
    void startScreenshot(const QVariantMap& params);
    void onMyIntegral(const QVariantMap& params);
    void onUpdateAgent(const QVariantMap& params);

protected:
    void handleJsCommand(const QString& type, const QVariantMap& params) override;

private:
    QHash<QString, void (HVUnifiedToolsFrame::*)(const QVariantMap&)> m_commands;
};
