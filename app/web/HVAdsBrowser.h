#pragma once

#include "HVBrowserFrame.h"

// The advertisement strip of the message page; the page answers "ads" with
// the number of advertisements it shows.
class HVAdsBrowser : public HVBrowserFrame
{
    Q_OBJECT

public:
    explicit HVAdsBrowser(QWidget* parent = nullptr);

    // Waits (keeping the interface alive) until the page answered or about
    // 15 s passed; true when it announced at least one advertisement.
    bool waitForAds();

signals:
    void loadFinished();

protected:
    void handleJsCommand(const QString& type, const QVariantMap& params) override;

private:
    bool m_replied = false;
    bool m_hasAds = false;
};
