#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// A picture thumbnail with a delete button in its top-right corner.
class ImgWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ImgWidget(QWidget* parent = nullptr);

    void setImage(const QString& path);
    // Lays the children out for width by height; the widget keeps its own size.
    void setSize(int width, int height);

    QString imagePath() const { return m_path; }
    QLabel* imageLabel() const { return m_image; }
    QPushButton* closeButton() const { return m_close; }

signals:
    void sgImgWidgetClicked(QString imgName);
    void sgImgWidgetClose();

public slots:
    void onImgButtonClicked();
    void onImgButtonClose();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void layoutChildren();

    QLabel* m_image = nullptr;
    QPushButton* m_close = nullptr;
    QString m_path;
    int m_width = 68;
    int m_height = 68;
};
