#include "CPushButtonLicense.h"

#include "ButtonStyles.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

constexpr int kMaxPictureWidth = 142;
constexpr int kMaxPictureHeight = 120;

} // namespace

CPushButtonLicense::CPushButtonLicense(QWidget* parent)
    : QFrame(parent)
{
    m_picture = new QLabel(this);
    m_button = new QPushButton(this);
    m_button->setCursor(Qt::PointingHandCursor);
    setStyleSheet(QString::fromUtf8(qss_license_frame));
    setPictureState(Upload);
}

void CPushButtonLicense::setPictureState(int state)
{
    if (state == m_state)
        return;
    m_state = state;
    if (state == Upload) {
        m_button->setText(QStringLiteral("上传"));
        setFixedSize(90, 30);
        m_picture->hide();
        m_button->setGeometry(0, 0, 89, 29);
        m_button->setStyleSheet(QString::fromUtf8(qss_license_upload));
    } else if (state == Picture) {
        m_button->setText(QString());
        const int w = m_picture->width();
        const int h = m_picture->height();
        setFixedSize(w + 8, h + 8);
        m_picture->setGeometry(0, 8, w, h);
        m_button->setGeometry(w - 8, 2, 16, 16);
        m_button->setStyleSheet(QString::fromUtf8(qss_license_delete));
        m_picture->show();
        m_button->raise();
    }
}

void CPushButtonLicense::resetPicture()
{
    setPictureState(Upload);
}

bool CPushButtonLicense::setPicture(const QString& path)
{
    QImage image;
    if (!image.load(path)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            image.loadFromData(file.readAll());
    }
    if (image.isNull())
        return false;

    const QImage scaled
        = image.scaled(kMaxPictureWidth, kMaxPictureHeight, Qt::KeepAspectRatio, Qt::FastTransformation);
    m_picture->setFixedSize(scaled.size());
    m_picture->setPixmap(QPixmap::fromImage(scaled));
    setPictureState(Picture);
    return true;
}

void CPushButtonLicense::setButtonEnabled(bool enabled)
{
    m_button->setEnabled(enabled);
}

void CPushButtonLicense::setButtonText(const QString& text)
{
    m_button->setText(text);
}

bool CPushButtonLicense::eventFilter(QObject* watched, QEvent* event)
{
    return QFrame::eventFilter(watched, event);
}
