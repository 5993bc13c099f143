#include "QtImageViewer.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QThreadPool>
#include <QVBoxLayout>

namespace {

constexpr auto kMinimumSize = QSize(400, 280);

QString sizeText(int bytes)
{
    if (bytes >= 1048577)
        return QString::number(bytes / 1048576.0, 'f', 1) + QLatin1Char('M');
    if (bytes >= 1025)
        return QString::number(bytes / 1024.0, 'f', 1) + QLatin1Char('K');
    return QString();
}

} // namespace

QtImageViewer::QtImageViewer(QWidget* parent)
    : QWidget(parent)
{
    resize(600, 400);
    m_picture = new QLabel(this);
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setMinimumSize(1, 1);
    m_progressLabel = new QLabel(this);
    m_progressLabel->setAlignment(Qt::AlignCenter);
    m_progressLabel->hide();
    m_viewSource = new QPushButton(this);
    m_viewSource->hide();
    auto* previous = new QPushButton(QStringLiteral("<"), this);
    auto* next = new QPushButton(QStringLiteral(">"), this);

    auto* bar = new QHBoxLayout;
    bar->addWidget(previous);
    bar->addStretch();
    bar->addWidget(m_viewSource);
    bar->addWidget(m_progressLabel);
    bar->addStretch();
    bar->addWidget(next);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_picture, 1);
    layout->addLayout(bar);

    connect(previous, &QPushButton::clicked, this, &QtImageViewer::showPrevious);
    connect(next, &QPushButton::clicked, this, &QtImageViewer::showNext);
    connect(m_viewSource, &QPushButton::clicked, this, &QtImageViewer::viewSourceImage);
    resetAvailableRect();
}

QtImageViewer::~QtImageViewer() = default;

void QtImageViewer::setAvailableRect(const QRect& rect)
{
    m_availableRect = rect;
}

void QtImageViewer::resetAvailableRect()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize desktop = screen ? screen->size() : available.size();
    const QSize size = desktop.scaled(available.width(), available.height() - 20, Qt::KeepAspectRatio);
    m_availableRect
        = QRect(QPoint((available.width() - size.width()) / 2, (available.height() - size.height()) / 2), size);
}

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

bool QtImageViewer::isViewSourceButtonShown() const
{
    return !m_viewSource->isHidden();
}

QString QtImageViewer::viewSourceText() const
{
    return m_viewSource->text();
}

void QtImageViewer::showProgress(int percent)
{
    m_progress = percent < 0 || percent > 100 ? -1 : percent;
    m_progressLabel->setText(QStringLiteral("%1%").arg(m_progress));
    m_progressLabel->setVisible(m_progress >= 0);
}

void QtImageViewer::setViewImage(const QImage& image)
{
    if (m_autoResize && image.size() != m_image.size())
        placeWindow(image.size());
    m_image = image;
    m_imagePath.clear();
    const QPixmap pixmap = QPixmap::fromImage(image);
    m_picture->setPixmap(pixmap.isNull()
            ? pixmap
            : pixmap.scaled(m_picture->size().expandedTo(QSize(1, 1)), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    const QString position = QStringLiteral("%1/%2").arg(m_index + 1).arg(m_paths.size());
    setToolTip(position);
}

void QtImageViewer::updateViewImage()
{
    const quint64 generation = ++m_generation;
    emit viewIndexChanged();
    if (m_index < 0 || m_index >= m_paths.size())
        return;
    const QString path = m_paths.at(m_index);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    QPointer<QtImageViewer> self(this);
    QThreadPool::globalInstance()->start([self, path, generation] {
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage image = reader.read();
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, path, image, generation] {
                if (self)
                    self->showLoaded(path, image, generation);
            },
            Qt::QueuedConnection);
    });
}

void QtImageViewer::showLoaded(const QString& path, const QImage& image, quint64 generation)
{
    // A later page or list replaced the request.
    if (generation != m_generation || image.isNull())
        return;
    setViewImage(image);
    m_imagePath = path;
    emit imageLoaded(path);
}

void QtImageViewer::showNext()
{
    if (m_paths.isEmpty())
        return;
    m_index = (m_index + 1) % m_paths.size();
    updateViewImage();
}

void QtImageViewer::showPrevious()
{
    if (m_paths.isEmpty())
        return;
    m_index = (m_index + m_paths.size() - 1) % m_paths.size();
    updateViewImage();
}

void QtImageViewer::placeWindow(const QSize& imageSize)
{
    const QSize bounds = m_availableRect.size();
    QSize size = imageSize.expandedTo(kMinimumSize);
    if (size.width() > bounds.width() || size.height() > bounds.height())
        size = size.scaled(bounds, Qt::KeepAspectRatio).expandedTo(kMinimumSize);
    resize(size);
    move(m_availableRect.left() + (bounds.width() - size.width()) / 2,
        m_availableRect.top() + (bounds.height() - size.height()) / 2);
}
