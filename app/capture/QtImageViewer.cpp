/*
 * Pages through a list of picture files in a frameless window with controls that appear near the
 * cursor. A change of page goes through updateViewImage(), which has the file decoded in the
 * background; the result returns to the GUI thread in showLoaded(), which drops it if the page has
 * changed meanwhile. setViewImage() then sizes the window, hands the picture to the canvas and
 * refreshes the texts. The buttons are wired by object name, so the names set in buildForm() and
 * the slot names have to agree.
 */
#include "QtImageViewer.h"

#include "PeerImageReader.h"
#include "QtResizeByMouseExtender.h"
#include "SaveFileChooser.h"

#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMovie>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cmath>

namespace {

// One opener shared by all viewers. While it is empty, pictures go to QDesktopServices.
QtImageViewer::DesktopOpener& desktopOpener()
{
    static QtImageViewer::DesktopOpener opener;
    return opener;
}

QString pictureStyle(const QString& plain, const QString& hover, const QString& click)
{
    return QStringLiteral("QPushButton {border: none;image: url(:/ImageView/Resources/%1.png);}\n"
                          "QPushButton:hover{ image:url(:/ImageView/Resources/%2.png); }\n"
                          "QPushButton:pressed{ image:url(:/ImageView/Resources/%3.png) }")
        .arg(plain, hover, click);
}

QString pictureStyle(const QString& base)
{
    return pictureStyle(base, base + QStringLiteral("_hover"), base + QStringLiteral("_click"));
}

// Each unit begins one byte above its round value: 1536 gives 1.5K, 1048576 still gives 1024.0K,
// and 1024 or less gives an empty text.
QString sizeText(int bytes)
{
    if (bytes >= 1048577)
        return QString::number(bytes / 1048576.0, 'f', 1) + QLatin1Char('M');
    if (bytes >= 1025)
        return QString::number(bytes / 1024.0, 'f', 1) + QLatin1Char('K');
    return QString();
}

QFrame* separator(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setStyleSheet(QStringLiteral("border:none;\nbackground-color: rgba(176, 176, 176,200);\nmax-width:1px;"));
    line->setFixedHeight(24);
    return line;
}

// Falls back to 1024 by 768 when there is no screen, so the sizes derived from it stay usable.
QSize desktopSize()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize(1024, 768);
}

} // namespace

void QtImageViewer::setDesktopOpener(DesktopOpener opener)
{
    desktopOpener() = std::move(opener);
}

QtImageViewer::QtImageViewer(QWidget* parent)
    : QtImageCanvas(parent)
{
    // Has to come first: the lines below use the widgets it creates.
    buildForm();
    m_loading = new QMovie(QStringLiteral(":/ImageView/Resources/loading.gif"), QByteArray(), this);
    m_loading->setScaledSize(QSize(70, 70));
    m_labelProgress->setMovie(m_loading);
    m_loading->start();
    // A child of the animated label and in no layout, so it lies over the animation;
    // showProgress() places it.
    m_progressText = new QLabel(m_labelProgress);
    m_progressText->setStyleSheet(QStringLiteral("font-size: 14px; font-weight: bold; color: white"));

    m_widgetProgress->hide();
    m_viewSource->hide();
    m_refused->hide();
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setCursor(Qt::ClosedHandCursor);
    // Child widgets take over the window's cursor unless they have their own, so the buttons would
    // show the closed hand.
    for (QPushButton* button : findChildren<QPushButton*>())
        button->setCursor(Qt::ArrowCursor);
    hideControls();
    // The strip's own Leave event goes to the strip and not to this window; eventFilter() needs
    // it.
    m_widgetTools->installEventFilter(this);

    // Keeps the desktop's proportions within 500 by 300: a 1920 by 1080 desktop gives a minimum of
    // 500 by 281.
    setMinimumSize(desktopSize().scaled(500, 300, Qt::KeepAspectRatio));
    m_extender = new QtResizeByMouseExtender(this);
    resetAvailableRect();
}

QtImageViewer::~QtImageViewer() = default;

void QtImageViewer::buildForm()
{
    resize(600, 400);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    // As wide as the close button's holder on the other side, so the button between the two
    // stretches sits in the middle of the window.
    top->addItem(new QSpacerItem(40, 42, QSizePolicy::Fixed, QSizePolicy::Fixed));
    top->addStretch();
    m_viewSource = new QPushButton(QStringLiteral("查看源图"), this);
    m_viewSource->setObjectName(QStringLiteral("pushButtonViewSource"));
    m_viewSource->setFixedHeight(32);
    m_viewSource->setFont(QFont(QStringLiteral("微软雅黑"), 12));
    m_viewSource->setStyleSheet(
        QStringLiteral("QPushButton {border: 1px;border-radius:5px;padding-left:10px;padding-right:10px;\n"
                       "color: rgb(255, 255, 255);background-color: rgba(1, 12, 24, 100);\n}\n"
                       "QPushButton:hover {color: rgb(86, 182, 255);background-color: rgba(1, 12, 24, 120);}\n"
                       "QPushButton:pressed {color: rgb(60, 133, 255);background-color: rgba(1, 12, 24, 120);}"));
    top->addWidget(m_viewSource);
    top->addStretch();
    // The holder stays in the layout while its button is hidden, so the row keeps its shape and
    // mouseMoveEvent() can measure from the holder's place.
    m_widgetClose = new QWidget(this);
    m_widgetClose->setObjectName(QStringLiteral("widgetClose"));
    m_widgetClose->setFixedSize(40, 42);
    m_close = new QPushButton(m_widgetClose);
    m_close->setObjectName(QStringLiteral("pushButtonClose"));
    m_close->setFixedSize(40, 40);
    m_close->setStyleSheet(pictureStyle(QStringLiteral("close_normal_picfile"), QStringLiteral("close_hover"),
        QStringLiteral("close_click")));
    top->addWidget(m_widgetClose);
    layout->addLayout(top);

    auto* middle = new QHBoxLayout;
    middle->setSpacing(0);
    middle->setContentsMargins(10, 0, 10, 0);
    // Builds a fixed-size holder with one arrow button in it, returns the holder and hands the
    // button back through the last argument. Only the button is ever hidden, so the holder keeps
    // its place in the row.
    const auto arrowHolder = [this](const char* holderName, const char* buttonName, const QString& base,
                                 QPushButton** button) {
        auto* holder = new QWidget(this);
        holder->setObjectName(QLatin1String(holderName));
        holder->setFixedSize(54, 70);
        auto* holderLayout = new QVBoxLayout(holder);
        holderLayout->setSpacing(0);
        holderLayout->setContentsMargins(0, 8, 0, 0);
        *button = new QPushButton(holder);
        (*button)->setObjectName(QLatin1String(buttonName));
        (*button)->setFixedSize(54, 54);
        (*button)->setStyleSheet(pictureStyle(base + QStringLiteral("_normal"), base + QStringLiteral("_hover"),
            base + QStringLiteral("_click")));
        holderLayout->addWidget(*button);
        return holder;
    };
    m_prevWidget = arrowHolder("prevWidget", "pushButtonPrev", QStringLiteral("left"), &m_prev);
    middle->addWidget(m_prevWidget);
    middle->addStretch();
    m_widgetProgress = new QWidget(this);
    m_widgetProgress->setObjectName(QStringLiteral("widgetProgress"));
    m_widgetProgress->setFixedSize(70, 70);
    m_widgetProgress->setAttribute(Qt::WA_StyledBackground);
    m_widgetProgress->setStyleSheet(
        QStringLiteral("\nbackground-image: url(:/ImageView/Resources/bg_circle.png);"));
    auto* progressLayout = new QHBoxLayout(m_widgetProgress);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    m_labelProgress = new QLabel(m_widgetProgress);
    m_labelProgress->setObjectName(QStringLiteral("labelProgress"));
    m_labelProgress->setFixedSize(70, 70);
    m_labelProgress->setAlignment(Qt::AlignCenter);
    progressLayout->addWidget(m_labelProgress);
    middle->addWidget(m_widgetProgress);
    m_refused = new QLabel(QStringLiteral("图片过大，无法显示"), this);
    m_refused->setObjectName(QStringLiteral("labelRefused"));
    m_refused->setTextFormat(Qt::PlainText);
    m_refused->setAlignment(Qt::AlignCenter);
    m_refused->setStyleSheet(QStringLiteral("font-size: 14px; color: white; background-color: rgba(1, 12, 24, 120);"
                                            "border-radius: 5px; padding: 10px;"));
    middle->addWidget(m_refused);
    middle->addStretch();
    m_nextWidget = arrowHolder("nextWidget", "pushButtonNext", QStringLiteral("right"), &m_next);
    middle->addWidget(m_nextWidget);
    // The middle row takes the height the top and bottom rows leave; its
    // fixed-size holders stay centred in it.
    middle->addItem(new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Expanding));
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setSpacing(0);
    bottom->addItem(new QSpacerItem(1, 42, QSizePolicy::Fixed, QSizePolicy::Fixed));
    bottom->addStretch();
    m_widgetTools = new QWidget(this);
    m_widgetTools->setObjectName(QStringLiteral("widgetTools"));
    m_widgetTools->setAttribute(Qt::WA_StyledBackground);
    // A strip as high as its buttons, never the rest of the window.
    m_widgetTools->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_widgetTools->setStyleSheet(
        QStringLiteral(".QWidget{border: 1px;border-radius:5px;background-color: rgba(1, 12, 24, 120);}\n\n"));
    auto* tools = new QHBoxLayout(m_widgetTools);
    tools->setSpacing(15);
    tools->setContentsMargins(20, 9, 20, tools->contentsMargins().bottom());
    // Makes a 24 by 24 button, adds it to the strip and returns it. Buttons appear in the order of
    // the calls, and the name given here decides which slot a click reaches.
    const auto toolButton = [this, tools](const char* name, const QString& base, const QString& tip) {
        auto* button = new QPushButton(m_widgetTools);
        button->setObjectName(QLatin1String(name));
        button->setMaximumSize(24, 24);
        button->setMinimumSize(24, 24);
        button->setToolTip(tip);
        button->setStyleSheet(pictureStyle(base));
        tools->addWidget(button);
        return button;
    };
    toolButton("pushButtonSave", QStringLiteral("save"), QStringLiteral("保存图片"))->setFixedSize(24, 24);
    toolButton("pushButtonOpenWith", QStringLiteral("openwith"), QStringLiteral("使用默认图片查看器打开"));
    tools->addWidget(separator(m_widgetTools));
    toolButton("pushButtonZoomOut", QStringLiteral("zoomout"), QStringLiteral("缩小图片"));
    // This text stays only until refreshScaleLabel() first replaces it.
    m_labelScale = new QLabel(QStringLiteral("23%"), m_widgetTools);
    m_labelScale->setObjectName(QStringLiteral("labelScale"));
    m_labelScale->setStyleSheet(QStringLiteral("color: rgb(255, 255, 255);"));
    tools->addWidget(m_labelScale);
    toolButton("pushButtonZoomIn", QStringLiteral("zoomin"), QStringLiteral("放大图片"));
    toolButton("pushButtonActualScale", QStringLiteral("100"), QStringLiteral("实际大小"));
    tools->addWidget(separator(m_widgetTools));
    m_fullScreen = toolButton("pushButtonFullScreen", QStringLiteral("fullscreen_in"), QStringLiteral("全屏显示"));
    // The checked state doubles as the full screen flag: the style picks its pictures by it, and
    // on_pushButtonFullScreen_clicked() acts on it.
    m_fullScreen->setCheckable(true);
    m_fullScreen->setStyleSheet(
        QStringLiteral("QPushButton:!checked {border: none;image: url(:/ImageView/Resources/fullscreen_in.png);}\n"
                       "QPushButton:!checked:hover{ image:url(:/ImageView/Resources/fullscreen_in_hover.png); }\n"
                       "QPushButton:!checked:pressed{ image:url(:/ImageView/Resources/fullscreen_in_click.png) }\n"
                       "QPushButton:checked {border: none;image: url(:/ImageView/Resources/fullscreen_out.png);}\n"
                       "QPushButton:checked:hover{ image:url(:/ImageView/Resources/fullscreen_out_hover.png); }\n"
                       "QPushButton:checked:pressed{ image:url(:/ImageView/Resources/fullscreen_out_click.png) }"));
    toolButton("pushButtonRotate", QStringLiteral("rotate"), QStringLiteral("向右旋转"));
    bottom->addWidget(m_widgetTools);
    bottom->addStretch();
    layout->addLayout(bottom);

    // Connects, for example, the clicked signal of the child named pushButtonSave to
    // on_pushButtonSave_clicked(). It finds only children that exist by now, so it stays at the
    // end, and renaming an object cuts its connection without a compile error.
    QMetaObject::connectSlotsByName(this);
}

// Fits the desktop's proportions into the available area less 20 pixels of height, then centres
// the result. A 1920 by 1080 desktop with 1920 by 1040 available gives 1813 by 1020 at (53, 10).
void QtImageViewer::resetAvailableRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size = desktopSize().scaled(available.width(), available.height() - 20, Qt::KeepAspectRatio);
    m_availableRect
        = QRect(QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2), size);
}

// An empty list is ignored and leaves the current one in place. An index out of range starts at
// the first picture.
void QtImageViewer::setImageList(const QStringList& paths, int index)
{
    if (paths.isEmpty())
        return;
    m_paths = paths;
    m_index = index >= 0 && index < paths.size() ? index : 0;
    updateViewImage();
}

void QtImageViewer::hideViewSourceButton()
{
    m_viewSource->hide();
}

void QtImageViewer::setSourceImageSize(int bytes)
{
    m_viewSource->setText(QStringLiteral("查看源图(%1)").arg(sizeText(bytes)));
    m_viewSource->show();
}

// Asks for the button's own hidden flag, so the answer is right even while the viewer itself is
// not on screen.
bool QtImageViewer::isViewSourceButtonShown() const
{
    return !m_viewSource->isHidden();
}

QString QtImageViewer::viewSourceText() const
{
    return m_viewSource->text();
}

QString QtImageViewer::scaleText() const
{
    return m_labelScale->text();
}

void QtImageViewer::showProgress(int value)
{
    // A value outside 0 to 100 ends the display. 100 itself is still shown, so reaching it does
    // not take the circle away.
    if (value < 0 || value > 100) {
        m_progress = -1;
        m_widgetProgress->hide();
    } else {
        m_progress = value;
        m_progressText->setText(QStringLiteral("%1%").arg(value));
        m_progressText->adjustSize();
        // The width changes with the digits, so the text is centred again after each adjustSize().
        m_progressText->move((m_labelProgress->width() - m_progressText->width()) / 2,
            (m_labelProgress->height() - m_progressText->height()) / 2);
        if (m_widgetProgress->isHidden())
            m_widgetProgress->show();
    }
    // The tools are disabled while progress shows, and mouseMoveEvent() then leaves the strip's
    // visibility alone too.
    m_widgetTools->setEnabled(m_widgetProgress->isHidden());
}

// Chooses among three cases. A picture within the minimum gets the minimum. One that fits the
// available area gets a window of the area's proportions around it, at most 120 wider than the
// picture: 800 by 600 in an area of 1813 by 1020 gives 1066 by 600, cut to 920 by 600. A larger
// one is shrunk to the area and widened by 120 if there is room: 4000 by 3000 gives 1360 by 1020,
// then 1480 by 1020.
QSize QtImageViewer::windowSizeFor(const QSize& picture) const
{
    const QSize minimum = minimumSize();
    const QSize area = m_availableRect.size();
    if (minimum.width() >= picture.width() && minimum.height() >= picture.height())
        return minimum;
    QSize size;
    if (area.width() >= picture.width() && area.height() >= picture.height()) {
        size = area.scaled(picture, Qt::KeepAspectRatioByExpanding);
        if (picture.width() + 120 < size.width())
            size.setWidth(picture.width() + 120);
    } else {
        size = picture.scaled(area, Qt::KeepAspectRatio);
        if (size.width() + 120 < area.width())
            size.setWidth(size.width() + 120);
    }
    return size;
}

void QtImageViewer::setViewImage(QImage image)
{
    // Done before setImage(), whose fitting uses the window's size at that moment. A picture of
    // the same size as the last leaves the window where the user put it.
    if (m_autoResize && image.size() != sourceImage().size()) {
        const QSize size = windowSizeFor(image.size());
        resize(size);
        move(m_availableRect.left() + (m_availableRect.width() - size.width()) / 2,
            m_availableRect.top() + (m_availableRect.height() - size.height()) / 2);
    }
    // Emptied for each picture; showLoaded() fills it in again only after a picture was really
    // shown.
    m_imagePath.clear();
    m_refused->hide();
    setImage(image);
    refreshScaleLabel();
    // Counted from 1 for the reader: index 0 of three pictures reads 1/3.
    const QString position = QStringLiteral("%1/%2").arg(m_index + 1).arg(m_paths.size());
    m_next->setToolTip(position);
    m_prev->setToolTip(position);
}

void QtImageViewer::updateViewImage()
{
    // Sent before the checks, so it also goes out for a page that has no file to load.
    emit viewIndexChanged();
    if (m_index < 0 || m_index >= m_paths.size())
        return;
    const QString path = m_paths.at(m_index);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // The index and path travel with the request, so that showLoaded() can compare them with the
    // page current at its end.
    const int index = m_index;
    // Becomes null if the viewer is destroyed while the picture is still loading.
    QPointer<QtImageViewer> self(this);
    // Pictures come from peers: bounded, raster formats only, decoded on the
    // reader's own threads.
    PeerImageReader::readLater(path, QSize(), PeerImageReader::kViewerPixels, [self, path, index](const QImage& image) {
        // A picture whose header reads well and that is refused from it alone
        // is too large; any other that cannot be shown is damaged (a download
        // cut short, something else named like a picture).
        const bool tooLarge = image.isNull() && PeerImageReader::claimedSize(path).isValid()
            && PeerImageReader::refusedByItsHeader(path, QSize(), PeerImageReader::kViewerPixels);
        // Widgets may be touched only on the GUI thread, so the result is queued there. The
        // application object is the target because the viewer may be gone, and testing self on
        // that thread cannot race with its destructor.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, index, image, tooLarge] {
                if (self)
                    self->showLoaded(index, path, image, tooLarge);
            },
            Qt::QueuedConnection);
    });
}

// Both index and path are compared: paging changes the index, while a new list may put another
// file at the same index. A result for the page the user has left and come back to still matches
// and is shown.
void QtImageViewer::showLoaded(int index, const QString& path, const QImage& image, bool tooLarge)
{
    // Read on the GUI thread: a later page or list makes this load stale.
    if (index != m_index || m_paths.value(m_index) != path)
        return;
    if (image.isNull()) {
        // Said in words rather than left blank or showing the last page.
        setViewImage(QImage());
        // Comes after setViewImage(), which hides this label.
        m_refused->setText(tooLarge ? QStringLiteral("图片过大，无法显示") : QStringLiteral("图片已损坏，无法显示"));
        m_refused->show();
        return;
    }
    setViewImage(image);
    m_imagePath = path;
    emit imageLoaded(path);
}

// Rounded to whole percent: a scale of 0.456 reads 46%.
void QtImageViewer::refreshScaleLabel()
{
    m_labelScale->setText(QStringLiteral("%1%").arg(std::lround(scale() * 100)));
}

// The wheel and the zoom buttons reach this override through the canvas, so the label follows
// both. setScale() does not pass through here, which is why its caller refreshes the label itself.
void QtImageViewer::zoom(int x, int y, bool zoomIn)
{
    QtImageCanvas::zoom(x, y, zoomIn);
    refreshScaleLabel();
}

void QtImageViewer::showNext()
{
    on_pushButtonNext_clicked();
}

void QtImageViewer::showPrevious()
{
    on_pushButtonPrev_clicked();
}

void QtImageViewer::on_pushButtonClose_clicked()
{
    close();
}

void QtImageViewer::on_pushButtonPrev_clicked()
{
    if (m_paths.size() <= 1)
        return;
    // Wraps round: from the first of three pictures, index 0, it goes to index 2.
    m_index = m_index <= 0 ? m_paths.size() - 1 : m_index - 1;
    updateViewImage();
}

void QtImageViewer::on_pushButtonNext_clicked()
{
    if (m_paths.size() <= 1)
        return;
    // Wraps the other way: after index 2 of three comes index 0.
    m_index = m_index + 1 >= m_paths.size() ? 0 : m_index + 1;
    updateViewImage();
}

// Copies the file itself, so the saved picture keeps its format and full size, and turns or zoom
// on screen do not go into it.
void QtImageViewer::on_pushButtonSave_clicked()
{
    const QString current = m_paths.value(m_index);
    if (current.isEmpty() || !QFileInfo(current).isFile())
        return;
    const QString suffix = QFileInfo(current).suffix();
    const QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/图片")
        + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    const QString caption = QStringLiteral("另存为");
    QString target = chooseSaveFile(this, caption, start, QStringLiteral("*.") + suffix);
    if (target.isEmpty())
        return;
    // A name typed without a suffix gets the original's: holiday becomes holiday.png for a png
    // file.
    if (QFileInfo(target).suffix().isEmpty() && !suffix.isEmpty())
        target += QLatin1Char('.') + suffix;
    // Has to precede the removal below: saving a picture onto its own path would otherwise delete
    // it before the copy.
    if (QFileInfo(target).absoluteFilePath() == QFileInfo(current).absoluteFilePath())
        return;
    // The dialog already asked before replacing a file; QFile::copy never does.
    if (QFileInfo::exists(target))
        QFile::remove(target);
    if (!QFile::copy(current, target))
        showSaveFailure(this, caption, target);
}

void QtImageViewer::on_pushButtonOpenWith_clicked()
{
    const QString current = m_paths.value(m_index);
    if (m_index < 0 || m_index >= m_paths.size() || current.isEmpty())
        return;
    // Only pictures go to another program, whatever their name says.
    if (!PeerImageReader::claimedSize(current).isValid())
        return;
    const QUrl url = QUrl::fromLocalFile(current);
    // An installed opener takes the place of the desktop's own handler.
    if (const DesktopOpener& opener = desktopOpener())
        opener(url);
    else
        QDesktopServices::openUrl(url);
}

void QtImageViewer::on_pushButtonZoomOut_clicked()
{
    zoomOutAtCenter();
}

void QtImageViewer::on_pushButtonZoomIn_clicked()
{
    zoomInAtCenter();
}

void QtImageViewer::on_pushButtonActualScale_clicked()
{
    setScale(1.0);
    refreshScaleLabel();
}

void QtImageViewer::on_pushButtonFullScreen_clicked()
{
    // Qt toggles a checkable button before it emits clicked, so this is already the state wanted.
    // The resize extender is off while the window fills the screen.
    if (m_fullScreen->isChecked()) {
        showFullScreen();
        m_extender->setEnabled(false);
    } else {
        showNormal();
        m_extender->setEnabled(true);
    }
}

void QtImageViewer::on_pushButtonRotate_clicked()
{
    rotate();
}

void QtImageViewer::on_pushButtonViewSource_clicked()
{
    emit viewSourceImage();
}

// Hides the buttons and the tool strip but not the holders, whose geometry mouseMoveEvent() still
// reads.
void QtImageViewer::hideControls()
{
    m_close->hide();
    m_prev->hide();
    m_next->hide();
    m_widgetTools->hide();
}

void QtImageViewer::mouseMoveEvent(QMouseEvent* event)
{
    QtImageCanvas::mouseMoveEvent(event);
    const int x = event->pos().x();
    const int y = event->pos().y();
    // Each control shows near its own edge, within the larger of a margin round its holder and a
    // share of the window. In a 600 by 400 window the close button shows above y 100, the left
    // arrow left of x 90, the right arrow beyond x 510 and the tools below y 300.
    m_close->setVisible(y < qMax(m_widgetClose->geometry().bottom() + 20, int(height() * 0.25)));
    // One picture has nowhere to page to: its arrows stay away.
    const bool paging = m_paths.size() > 1;
    m_prev->setVisible(paging && x < qMax(m_prevWidget->geometry().right() + 20, int(width() * 0.15)));
    m_next->setVisible(paging && x > qMin(m_nextWidget->geometry().left() - 20, int(width() * 0.85)));
    if (m_widgetTools->isEnabled())
        m_widgetTools->setVisible(y > height() * 0.75);
}

void QtImageViewer::leaveEvent(QEvent* event)
{
    hideControls();
    QtImageCanvas::leaveEvent(event);
}

bool QtImageViewer::eventFilter(QObject* watched, QEvent* event)
{
    // Covers the cursor leaving the strip past the window's lower edge. Leaving it in another
    // direction hides nothing here, and the event goes on to the base class either way.
    if (watched == m_widgetTools && event->type() == QEvent::Leave
        && QCursor::pos().y() >= mapToGlobal(QPoint(0, 0)).y() + height())
        hideControls();
    return QtImageCanvas::eventFilter(watched, event);
}

void QtImageViewer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape)
        close();
    else
        QtImageCanvas::keyPressEvent(event);
}

void QtImageViewer::mouseDoubleClickEvent(QMouseEvent*)
{
    // setChecked() does not emit clicked, so the slot is called by hand to apply the new state.
    m_fullScreen->setChecked(!m_fullScreen->isChecked());
    on_pushButtonFullScreen_clicked();
}
