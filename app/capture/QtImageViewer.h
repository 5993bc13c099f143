#pragma once

#include "QtImageCanvas.h"

#include <QImage>
#include <QRect>
#include <QStringList>
#include <QUrl>

#include <functional>

class QLabel;
class QMovie;
class QPushButton;
class QtResizeByMouseExtender;

// The program's picture viewer: a frameless translucent window that pages
// through a list of local image files, with controls that appear near the
// edges, a "view source" button for the full picture of a reduced copy and a
// progress overlay for downloads. Pictures are decoded off the GUI thread by
// the reader of pictures from outside; one it refuses is shown as a line of
// text that says whether it is too large or damaged.
class QtImageViewer final : public QtImageCanvas
{
    Q_OBJECT

public:
    // Hands a local image to the desktop's viewer; true when it was taken.
    using DesktopOpener = std::function<bool(const QUrl&)>;
    // An empty function restores QDesktopServices.
    static void setDesktopOpener(DesktopOpener opener);

    explicit QtImageViewer(QWidget* parent = nullptr);
    ~QtImageViewer() override;

    // The area in which the window is sized and centred.
    void setAvailableRect(const QRect& rect) { m_availableRect = rect; }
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

    // The window size for a picture of this size within the available area.
    QSize windowSizeFor(const QSize& picture) const;

    QImage image() const { return sourceImage(); }
    // The file the shown picture was loaded from; empty for a composed one.
    QString imagePath() const { return m_imagePath; }
    // -1 while the overlay is hidden.
    int progress() const { return m_progress; }
    QString scaleText() const;

    void zoom(int x, int y, bool zoomIn) override;

public slots:
    // Outside 0 to 100 hides the overlay; the tool bar works only without it.
    void showProgress(int value);
    void setViewImage(QImage image);
    // Announces the current index, then loads its path when the file exists.
    void updateViewImage();
    void showNext();
    void showPrevious();

    void on_pushButtonClose_clicked();
    void on_pushButtonPrev_clicked();
    void on_pushButtonNext_clicked();
    void on_pushButtonSave_clicked();
    void on_pushButtonOpenWith_clicked();
    void on_pushButtonZoomOut_clicked();
    void on_pushButtonZoomIn_clicked();
    void on_pushButtonActualScale_clicked();
    void on_pushButtonFullScreen_clicked();
    void on_pushButtonRotate_clicked();
    void on_pushButtonViewSource_clicked();

signals:
    void viewIndexChanged();
    void viewSourceImage();
    // A picture loaded from a path is shown.
    void imageLoaded(const QString& path);

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
    void refreshScaleLabel();
    void hideControls();
    void showLoaded(int index, const QString& path, const QImage& image, bool tooLarge);

    QStringList m_paths;
    int m_index = 0;
    bool m_autoResize = false;
    QRect m_availableRect;
    QString m_imagePath;
    int m_progress = -1;
    QtResizeByMouseExtender* m_extender = nullptr;
    QMovie* m_loading = nullptr;
    QLabel* m_progressText = nullptr;
    QLabel* m_refused = nullptr;

    QPushButton* m_viewSource = nullptr;
    QWidget* m_widgetClose = nullptr;
    QPushButton* m_close = nullptr;
    QWidget* m_prevWidget = nullptr;
    QPushButton* m_prev = nullptr;
    QWidget* m_widgetProgress = nullptr;
    QLabel* m_labelProgress = nullptr;
    QWidget* m_nextWidget = nullptr;
    QPushButton* m_next = nullptr;
    QWidget* m_widgetTools = nullptr;
    QLabel* m_labelScale = nullptr;
    QPushButton* m_fullScreen = nullptr;
};
