#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// The picture-upload control: an "upload" button while no picture is set, the
// picture with a small delete corner once one is. The owner reacts to the
// inner button, runs the upload and reports back with setPicture or
// resetPicture.
class CPushButtonLicense : public QFrame
{
    Q_OBJECT

public:
    enum State
    {
        Upload = 0,
        Picture = 1
    };

    explicit CPushButtonLicense(QWidget* parent = nullptr);

    void setPictureState(int state);
    void resetPicture();
    // False, with nothing changed, when path holds no readable image.
    bool setPicture(const QString& path);
    void setButtonEnabled(bool enabled);
    void setButtonText(const QString& text);

    int pictureState() const { return m_state; }
    QPushButton* button() const { return m_button; }
    QLabel* pictureLabel() const { return m_picture; }

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void sg_pic_clicked();

private:
    QPushButton* m_button = nullptr;
    int m_state = -1;
    QLabel* m_picture = nullptr;
};
