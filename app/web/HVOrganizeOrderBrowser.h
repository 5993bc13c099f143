#pragma once

#include "HVBrowserFrame.h"

#include <QPointer>

class CPhpDialog;

// A page whose command "openOrderDialog" shows an order's details in a page
// dialog of its own.
class HVOrganizeOrderBrowser : public HVBrowserFrame
{
    Q_OBJECT

public:
    explicit HVOrganizeOrderBrowser(QWidget* parent = nullptr);

    // Opens the order page in a new dialog; nothing opens without a logged-in
    // user or a configured tools host.
    void showOrderDialog(const QString& type, const QString& orderSN);
    CPhpDialog* orderDialog() const { return m_orderDialog; }

    // The order page's address.
    static QString orderUrl(const QString& type, const QString& orderSN);

signals:
    void sgShowOrganOrderDetails(QString type, QString orderSN);

public slots:
    void on_apiComplete(void* data);

protected:
    void handleJsCommand(const QString& type, const QVariantMap& params) override;

private:
    QPointer<CPhpDialog> m_orderDialog;
};
