#pragma once

#include <QImage>
#include <QRect>
#include <QStringList>
#include <QWidget>

class QLabel;
class QPushButton;

// The program's picture viewer: one window that pages through a list of
// local image files, with a "view source" button for the full picture of a
// reduced copy and a progress overlay for downloads. Pictures are decoded on
// the global thread pool.
class QtImageViewer : public QWidget
{
    Q_OBJECT

public:
    explicit QtImageViewer(QWidget* parent = nullptr);
    ~QtImageViewer() override;

    // The area in which the window is sized and centred.
    void setAvailableRect(const QRect& rect);
    void resetAvailableRect();
    QRect availableRect() const { return m_availableRect; }
    // Each picture of another size resizes and centres the window.
    void setAutoResize(bool on) { m_autoResize = on; }

    // An index beyond the list becomes 0; an empty list is ignored.
    void setImageList(const QStringList& paths, int index);
    QStringList& imageList() { return m_paths; }
    int currentIndex() const { return m_index; }

    void hideViewSourceButton();
    void setSourceImageSize(int bytes);
    bool isViewSourceButtonShown() const;
    QString viewSourceText() const;

    QImage image() const { return m_image; }
    // The file the shown picture was loaded from; empty for a composed one.
    QString imagePath() const { return m_imagePath; }
    // -1 while the overlay is hidden.
    int progress() const { return m_progress; }

public slots:
    // Above 100, or negative, hides the overlay.
    void showProgress(int percent);
    void setViewImage(const QImage& image);
    // Announces the current index, then loads its path when the file exists.
    void updateViewImage();
    void showNext();
    void showPrevious();

signals:
    void viewIndexChanged();
    void viewSourceImage();
    // A picture loaded from a path is shown.
    void imageLoaded(const QString& path);

private:
    void showLoaded(const QString& path, const QImage& image, quint64 generation);
    void placeWindow(const QSize& imageSize);

    QLabel* m_picture = nullptr;
    QLabel* m_progressLabel = nullptr;
    QPushButton* m_viewSource = nullptr;
    QStringList m_paths;
    int m_index = 0;
    QRect m_availableRect;
    bool m_autoResize = false;
    QImage m_image;
    QString m_imagePath;
    int m_progress = -1;
    quint64 m_generation = 0;
};
