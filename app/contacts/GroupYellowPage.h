#pragma once

#include "BusinessGroupInfo.h"

#include <QWidget>

class HVAvatar;
class QFrame;
class QGridLayout;
class QIconPushButton;
class QLabel;
class QScrollArea;
class SafeHtmlView;

// A business group's yellow page: name, service telephone, whether it is
// mainly for stock transfer, secretary-general unit, logo and details. The
// business-group dialog embeds it, asks for a group and waits for
// sgInitFinish() before reading the group.
class GroupYellowPage : public QWidget
{
    Q_OBJECT

public:
    explicit GroupYellowPage(QWidget* parent = nullptr);

    // Starts the detail request; returns at once.
    void requestGroupDetail(int grpId);
    BusinessGroupInfo getGroupInfo() const { return groupInfo; }

    QGridLayout* gridLayout = nullptr;
    QFrame* frameyellowpage = nullptr;
    QLabel* labelgroupname = nullptr;
    QLabel* labeltelnum = nullptr;
    QLabel* labelsaltproducts = nullptr;
    QIconPushButton* pushButtonquestion = nullptr;
    QLabel* labelunit = nullptr;
    HVAvatar* labelgrouplogo = nullptr;
    QScrollArea* scrollArea = nullptr;
    SafeHtmlView* frameDetails = nullptr;

signals:
    void sgInitFinish();

public slots:
    void on_getgroupyellowpage(void* response);

private:
    void showGroupInfo();

    BusinessGroupInfo groupInfo;
};
