#pragma once

#include "AnnouncementInfo.h"
#include "GrpAd.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

class QGridLayout;
class QLabel;
class QPropertyAnimation;
class QPushButton;

// The one-line bar above the conversation list: one announcement title at a
// time, the next every 5 s, the full text on click. Shows the configured
// business group's advertisements, or the platform's announcements when no
// single group is configured; the mode is read again on every step.
class Announcement : public QWidget
{
    Q_OBJECT

public:
    explicit Announcement(QWidget* parent = nullptr);
    ~Announcement() override;

    // Rotation period; 5000 ms unless changed.
    void setRotationInterval(int ms) { m_timer.setInterval(ms); }
    const QTimer& rotationTimer() const { return m_timer; }
    QLabel* titleLabel() const { return labelTitle; }
    // Where the detail page of the last click was written.
    QString detailFilePath() const;

    // The detail page around an item's HTML body, as written to the file.
    static QString detailPage(const QString& content);

signals:
    // The detail of a clicked item is ready, with the dialog that shows it.
    void detailShown(QWidget* dialog);

public slots:
    void UpdateAnnouncement();
    void UpdateJztAnnouncement();
    void UpdateGrpAnnouncement();
    void on_apiGetJztAnnouncementList_finished(void* data);
    void on_apiGetGrpAnnouncementList_finished(void* data);
    void UpdateNotice();
    void UpdateJztNotice();
    void UpdateGrpNotice();
    void OnClose();
    void on_apiGetJztAnnouncementDetail_finished(void* data);
    void on_apiGetGrpAnnouncementDetail_finished(void* data);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool groupMode();
    void listArrived(bool ok);
    void showTitle(const QString& title);
    void clicked();
    void showDetail(const QString& content);

    QGridLayout* gridLayout = nullptr;
    QLabel* labelTitle = nullptr;
    QPushButton* pushButtonClose = nullptr;

    QTimer m_timer;
    QList<AnnouncementInfo> m_announcements;
    AnnouncementInfo m_current;
    QList<GrpAd> m_grpAds;
    GrpAd m_currentGrpAd;
    int m_index = -1;
    QPropertyAnimation* m_animation = nullptr;
    QTemporaryDir m_detailDir;
};
