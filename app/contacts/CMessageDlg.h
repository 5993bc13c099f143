#pragma once

#include "CTKSDialogTemplate.h"

class QFrame;
class QLabel;
class QPushButton;

// The reminder "温馨提示" with a text and "去认证"; the creator connects
// sgGotoCertificed() to where certification happens.
class CMessageDlg : public CTKSDialogTemplate<qss_dialog_universal>
{
    Q_OBJECT

public:
    explicit CMessageDlg(QWidget* parent = nullptr);

    void setMessage(const QString& text);

    QFrame* frameContent = nullptr;
    QLabel* labelContent = nullptr;
    QFrame* frameMenu = nullptr;
    QPushButton* pushButtonYes = nullptr;

signals:
    void sgGotoCertificed();

public slots:
    void on_pushButtonYes_clicked();
};
