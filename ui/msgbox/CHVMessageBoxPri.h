#pragma once

#include "CHVDialogBase.h"
#include "CHVMessageBox.h"

#include <memory>

class QCheckBox;

// The dialog behind CHVMessageBox: icon, text, an optional "do not remind
// again" check box and the button row, in the frameless dialog base.
class CHVMessageBoxPri : public CHVDialogBase
{
    Q_OBJECT

public:
    CHVMessageBoxPri(QWidget* parent, CHVMessageBox::MessageType type, const QString& title, const QString& text,
        int buttons, CHVMessageBox::StandardButton defaultButton, bool showClose, bool showCheck);
    ~CHVMessageBoxPri() override;

    int buttonResult() const { return m_result; }
    QCheckBox* checkBox() const;

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void on_msgBox_btnYes_clicked();
    void on_msgBox_btnOk_clicked();
    void on_msgBox_btnNo_clicked();
    void on_msgBox_btnCancel_clicked();
    void on_msgBox_btnHangupQuit_clicked();
    void on_msgBox_btnOfflineQuit_clicked();

private:
    struct Body;
    void buildBody(CHVMessageBox::MessageType type, const QString& text, int buttons, bool showCheck);
    void finish(int result);

    int m_result = 0;
    std::unique_ptr<Body> m_body;
};
