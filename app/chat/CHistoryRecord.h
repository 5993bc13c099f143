#pragma once

#include <QDate>
#include <QFrame>
#include <QString>

#include <memory>

#include "HVEventMessage.h"

class CTKSGraphicsView;
class HVSession;
class QButtonGroup;
class CommunityCalendar;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

// The chat-history window of one conversation: all messages, files or
// pictures of a day fetched from the server, and a keyword search over the
// text messages.
class CHistoryRecord : public QFrame
{
    Q_OBJECT

public:
    CHistoryRecord(const QString& sessionId, QWidget* parent = nullptr);
    ~CHistoryRecord() override;

    // Opens the window in a dialog of its own (deleted on close) on that day.
    static CHistoryRecord* openHistoryDialog(const QString& sessionId, QDate date, const QString& title);
    // date as "yyyy-MM-dd" (a longer time text is cut); today when unreadable.
    static CHistoryRecord* openHistoryDialog(const QString& sessionId, const QString& date, const QString& title);

    // Shows one day: fetched from the server (after delayMs), merged, then shown.
    void searchDate(QDate date, int delayMs);
    void onMessageAdded(HVEventMessage event);
    void resetSearch();

    HVSession* session() const { return m_session; }
    bool ownsSession() const { return m_ownSession != nullptr; }
    // The day shown, [from, to) in seconds; the client's days are those of UTC+8.
    uint fromTime() const { return m_fromTime; }
    uint toTime() const { return m_toTime; }
    CTKSGraphicsView* view(int page) const;
    CommunityCalendar* calendar() const { return m_calendar; }

signals:
    // A date search has shown its day.
    void sgDateShown(QDate date);

public slots:
    void on_menuchange(int eViewIndex);
    void on_pushButtonPopupSearchShow_clicked(bool bCheck);
    void on_pushButtonPopUpSearch_clicked();
    void on_pushButtonWideSearch_clicked();
    void on_calendar_clicked(QDate date);
    void on_pushButtonReturn_clicked();
    void on_pushButtonCalendar_clicked();
    void on_pushButtonFirstPage_clicked();
    void on_pushButtonPageup_clicked();
    void on_pushButtonPagedown_clicked();
    void on_pushButtonLastPage_clicked();
    void on_searchDateMsgsComplete();

private:
    void setupUi();
    void search(const QString& key);
    void reloadPage(int (CTKSGraphicsView::*start)());

public:
    // The form's widgets, by their object names.
    QFrame* frameHistory = nullptr;
    QGroupBox* groupBoxOption = nullptr;
    QPushButton* pushButtonAll = nullptr;
    QPushButton* pushButtonFile = nullptr;
    QPushButton* pushButtonPic = nullptr;
    QFrame* frameDateChoose = nullptr;
    QLabel* labelCalendar = nullptr;
    QLabel* labelCalendarVal = nullptr;
    QPushButton* pushButtonCalendar = nullptr;
    QStackedWidget* stackedWidgetChatView = nullptr;
    CTKSGraphicsView* graphicsViewChatAll = nullptr;
    CTKSGraphicsView* graphicsViewChatFile = nullptr;
    CTKSGraphicsView* graphicsViewChatPic = nullptr;
    CTKSGraphicsView* graphicsViewChatSearch = nullptr;
    QGroupBox* groupBoxReturn = nullptr;
    QLabel* labelSearchNum = nullptr;
    QPushButton* pushButtonReturn = nullptr;
    QGroupBox* groupBoxPopupSearch = nullptr;
    QLineEdit* lineEditPopUpSearchKey = nullptr;
    QPushButton* pushButtonPopUpSearch = nullptr;
    QGroupBox* groupBoxSearch = nullptr;
    QPushButton* pushButtonPopupSearchShow = nullptr;
    QFrame* frameWideSearch = nullptr;
    QLineEdit* lineEditWideSearchKey = nullptr;
    QPushButton* pushButtonWideSearch = nullptr;
    QFrame* framePageOperator = nullptr;
    QPushButton* pushButtonFirstPage = nullptr;
    QPushButton* pushButtonPageup = nullptr;
    QPushButton* pushButtonPagedown = nullptr;
    QPushButton* pushButtonLastPage = nullptr;

private:
    CommunityCalendar* m_calendar = nullptr;
    uint m_fromTime = 0;
    uint m_toTime = 0;
    QButtonGroup* m_filterGroup = nullptr;
    QString m_sessionId;
    HVSession* m_session = nullptr;
    // Set when the store had no session: this window's own, freed with it.
    std::unique_ptr<HVSession> m_ownSession;
    QDate m_shownDate;
    // A newer date search makes the replies of older ones stale.
    quint64 m_dateRequest = 0;
};
