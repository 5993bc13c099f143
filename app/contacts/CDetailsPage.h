#pragma once

#include "CTKSDialogTemplate.h"
#include "HVFileInfo.h"
#include "OrganFullInfoBody.h"
#include "WidgetStyles.h"

#include <QLabel>
#include <QString>
#include <QStringList>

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

    QIconLabel* shopPhotoLabel(int index) const { return labelShopImg[index]; }

public slots:
    void on_apiGetOrganInfo_finished(void* response);
    void OnDownloadImageFinished(const HVFileInfo& file, uint ret);
    void on_frameHeight(int height);
    void on_licensepic_clicked(int index);
    void on_shoppic_clicked(int index);

private:
    void downloadPhotos();
    void showShopPhotos();
    void loadPhoto(QIconLabel* label, const QString& path);
    // Local paths of the licence photos and of the shop photos, in list order.
    QStringList photoPaths(bool licence);
    void viewPhoto(int index);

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
    QLabel* labelShopCaption = nullptr;
    QIconLabel* labelShopImg[3] = {};
    QStringList downloadKeys;
};
