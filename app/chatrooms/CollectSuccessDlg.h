#pragma once

#include "CTKSDialogTemplate.h"

class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;

// Confirms a collection and offers to open the document management on the
// tab where the files went.
class CollectSuccessDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    static constexpr uint kAppEventOpenWordManage = 1024;

    explicit CollectSuccessDlg(QWidget* parent = nullptr);

    // true: collected into a file group; false: ungrouped.
    void setProjectMode(bool projectMode);
    bool projectMode() const { return m_projectMode; }

    QLabel* textLabel() const { return labelText; }
    QPushButton* viewButton() const { return pushButtonView; }
    QPushButton* okButton() const { return pushButtonOk; }

public slots:
    void OnPushButtonOkClicked();
    void OnPushButtonViewClicked();

private:
    void setupUi();

    bool m_projectMode = false;
    QWidget* m_form = nullptr;
    QGridLayout* gridLayout = nullptr;
    QLabel* labelText = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pushButtonView = nullptr;
    QPushButton* pushButtonOk = nullptr;
};
