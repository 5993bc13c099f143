#pragma once

#include "CTKSDialogTemplate.h"
#include "OrganFullInfoBody.h"
#include "WidgetStyles.h"

#include <QLabel>
#include <QString>

class HVAvatar;
class QTableWidget;

// A photo label that reports its picture on a press.
class QIconLabel : public QLabel
{
    Q_OBJECT
public:
    explicit QIconLabel(QWidget* parent);

    QString url;

signals:
    void clicked(QString url);

protected:
    void mousePressEvent(QMouseEvent* event) override;
};

// The read-only organisation details dialog: asks the service for one
// organisation and shows its record.
class CDetailsPage : public CTKSDialogTemplate<qss_dialog_orgdetail, 0, 0>
{
    Q_OBJECT
public:
    explicit CDetailsPage(QWidget* parent);

    void setOrganId(int organId);
    void setOrganName(const QString& name);

    const OrganFullInfoBody& organFullInfo() const { return organInfo; }

public slots:
    void on_apiGetOrganInfo_finished(void* response);
    void on_frameHeight(int height);

private:
    QLabel* addRow(const QString& captionName, const QString& caption, const QString& valueName);
    void setRow(QLabel* value, bool shown, const QString& text);
    void requestOrganInfo();
    void showOrganInfo();

    QString organId;
    OrganFullInfoBody organInfo;
    HVAvatar* avatar = nullptr;
    QWidget* m_rows = nullptr;
    QLabel* labelNick = nullptr;
    QTableWidget* buyerTableWidget = nullptr;
    QTableWidget* sellerTableWidget = nullptr;
};
