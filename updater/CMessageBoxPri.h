#pragma once

#include "HVShadow.h"

#include <QDialog>

#include <memory>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The dialog behind CMessageBox: frameless, dragged by its title bar, with a
// type icon, a word-wrapped text, up to four buttons and a close button.
class CMessageBoxPri : public QDialog
{
    Q_OBJECT

public:
    // type: 0 Information, 1 Question, 2 Warning, 3 Error, 4 Success.
    CMessageBoxPri(QWidget* parent, int type, const QString& title, const QString& text, int buttons,
        int defaultButton, bool showClose);
    ~CMessageBoxPri() override;

    // The flag of the button pressed; 0 until one is.
    int buttonResult() const { return m_result; }

public slots:
    void on_msgBox_btnClose_clicked();
    void on_msgBox_btnYes_clicked();
    void on_msgBox_btnOk_clicked();
    void on_msgBox_btnNo_clicked();
    void on_msgBox_btnCancel_clicked();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Widgets
    {
        QVBoxLayout* mainLayout = nullptr;
        QFrame* titleBar = nullptr;
        QGridLayout* titleLayout = nullptr;
        QLabel* title = nullptr;
        QPushButton* close = nullptr;
        QHBoxLayout* contentLayout = nullptr;
        QLabel* icon = nullptr;
        QLabel* text = nullptr;
        QHBoxLayout* buttonLayout = nullptr;
        QPushButton* ok = nullptr;
        QPushButton* cancel = nullptr;
        QPushButton* yes = nullptr;
        QPushButton* no = nullptr;
    };

    void setupUi(int type, int buttons);
    void finish(int result);

    int m_result = 0;
    std::unique_ptr<Widgets> m_ui;
    int m_pressX = 0;
    int m_pressY = 0;
    int m_dragX = 0;
    int m_dragY = 0;
    HVShadow m_shadow;
};
