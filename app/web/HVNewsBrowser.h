#pragma once

#include "HVBrowserFrame.h"

// The news page of the message page.
class HVNewsBrowser : public HVBrowserFrame
{
    Q_OBJECT

public:
    explicit HVNewsBrowser(QWidget* parent = nullptr);

    // Asks the page to reload its news at once.
    void reloadNews();
    // Seconds since the epoch of the newest news the page reported.
    static qint64 lastNewsTime();

signals:
    void sgLatestNews(int count);

protected:
    void handleJsCommand(const QString& type, const QVariantMap& params) override;
};
