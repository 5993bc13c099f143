#pragma once

#include <QWidget>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QIconPushButton;
class QLabel;
class QPushButton;

// The bar that stands in for the input area while several messages are
// selected: forward, collect and save, plus close. It only reports clicks;
// the chat panel acts on them.
class MsgTransferWidget : public QWidget
{
    Q_OBJECT

public:
    explicit MsgTransferWidget(QWidget* parent = nullptr);

    QIconPushButton* transferButton() const { return pushButtonTransfer; }
    QIconPushButton* collectButton() const { return pushButtonCollect; }
    QIconPushButton* saveButton() const { return pushButtonSave; }
    QPushButton* closeButton() const { return pushButtonClose; }

signals:
    void sgTransfer();
    void sgCollect();
    void sgSave();
    void sgClose();

public slots:
    void InitWindow();
    void OnPushButtonTransferClicked();
    void OnPushButtonCollectClicked();
    void OnPushButtonSaveClicked();
    void OnPushButtonCloseClicked();

private:
    void setupUi();

    QGridLayout* gridLayout = nullptr;
    QFrame* frame = nullptr;
    QGridLayout* gridLayout_2 = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* pushButtonClose = nullptr;
    QWidget* widget = nullptr;
    QGridLayout* gridLayout_3 = nullptr;
    QIconPushButton* pushButtonTransfer = nullptr;
    QIconPushButton* pushButtonCollect = nullptr;
    QIconPushButton* pushButtonSave = nullptr;
    QLabel* label = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_3 = nullptr;
};
