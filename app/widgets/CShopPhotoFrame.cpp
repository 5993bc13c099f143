/*
 * Keeps the photo controls in a list whose order is also their column order in the grid. A click
 * arrives in on_uploading, which only emits a request and changes nothing. The owner's answer
 * comes back through deletePhoto or onUploadFinished, which on success change the list, add an
 * upload button if there is room and resize the frame.
 */
#include "CShopPhotoFrame.h"

#include "CPushButtonLicense.h"

#include <QGridLayout>
#include <QPushButton>

namespace {

// Used both by the layout and by the width sum in adjustFrameSize, which have to agree.
constexpr int kSpacing = 10;

} // namespace

CShopPhotoFrame::CShopPhotoFrame(QWidget* parent)
    : QFrame(parent)
{
    // Also creates the layout, which addButton needs.
    setPhotos(QStringList());
    setStyleSheet(QStringLiteral("CShopPhotoFrame{border:0px; background-color:transparent;}"));
}

void CShopPhotoFrame::setPhotos(const QStringList& paths)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    // A widget accepts no second layout while it has one, so the old grid must go before the new
    // one is created. On the first call the pointer is null and the delete does nothing.
    delete m_layout;
    m_layout = new QGridLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setHorizontalSpacing(kSpacing);

    // Paths past the third are ignored. Two paths give two pictures and an upload button, three
    // give no upload button, and none gives the upload button alone.
    const int shown = qMin(paths.size(), kMaxPhotos);
    for (int i = 0; i < shown; ++i)
        addButton()->setPicture(paths.at(i));
    if (paths.size() < kMaxPhotos)
        addButton();
    adjustFrameSize();
}

CPushButtonLicense* CShopPhotoFrame::addButton()
{
    auto* button = new CPushButtonLicense(this);
    connect(button->button(), &QPushButton::clicked, this, &CShopPhotoFrame::on_uploading);
    // The list size before the append is the next free column.
    m_layout->addWidget(button, 0, m_buttons.size(), 1, 1, Qt::AlignCenter);
    m_buttons.append(button);
    // A button created while the frame is disabled starts disabled too.
    button->setButtonEnabled(m_enabled);
    return button;
}

void CShopPhotoFrame::removeButton(CPushButtonLicense* button)
{
    // All buttons are taken out and added again so that column and list index stay equal.
    // Otherwise, after removing the first of three, the others would stay in columns 1 and 2, and
    // addButton would place the next one in column 2 as well.
    for (CPushButtonLicense* each : qAsConst(m_buttons))
        m_layout->removeWidget(each);
    if (m_buttons.removeOne(button))
        delete button;
    for (int i = 0; i < m_buttons.size(); ++i)
        m_layout->addWidget(m_buttons.at(i), 0, i, 1, 1, Qt::AlignCenter);
}

void CShopPhotoFrame::adjustFrameSize()
{
    int width = 0;
    int height = 0;
    for (CPushButtonLicense* button : qAsConst(m_buttons)) {
        width += button->width();
        height = qMax(height, button->height());
    }
    // Three buttons of width 100 need 300 + 2 * 10 = 320. With no buttons the sum is -10, which is
    // raised to 0.
    width = qMax(0, width + kSpacing * (m_buttons.size() - 1));
    if (height <= 0)
        height = 30;
    // Emitted before the resize, so a receiver must use the signal's value; height() still returns
    // the old one.
    if (height != this->height())
        emit sg_frameHeight(height);
    setFixedSize(width, height);
}

void CShopPhotoFrame::on_uploading()
{
    auto* inner = qobject_cast<QPushButton*>(sender());
    // The click comes from the inner button, whose parent is the control held in the list. A
    // direct call has no sender and ends here.
    auto* button = inner ? qobject_cast<CPushButtonLicense*>(inner->parentWidget()) : nullptr;
    if (!button)
        return;
    if (button->pictureState() == CPushButtonLicense::Picture) {
        emit sg_delshopphoto(m_buttons.indexOf(button));
        return;
    }
    if (button->pictureState() == CPushButtonLicense::Upload && !m_buttons.isEmpty() && button == m_buttons.last())
        emit sg_uploadingshopphoto();
}

void CShopPhotoFrame::deletePhoto(bool ok, int index)
{
    if (!ok || index < 0 || index >= m_buttons.size())
        return;
    removeButton(m_buttons.at(index));
    // Judged by state, not by width: a picture may be as wide as the button.
    if (m_buttons.isEmpty() || m_buttons.last()->pictureState() != CPushButtonLicense::Upload)
        addButton();
    adjustFrameSize();
}

void CShopPhotoFrame::onUploadFinished(bool ok, const QString& path)
{
    if (m_buttons.isEmpty())
        return;
    CPushButtonLicense* last = m_buttons.last();
    // Undoes a disabling through setUploadButton during the upload, whatever the outcome.
    last->setButtonEnabled(true);
    // A picture that cannot be read fails like the upload itself: a second
    // upload button beside this one could never be used.
    if (!ok || !last->setPicture(path)) {
        last->setButtonText(QStringLiteral("上传"));
        return;
    }
    if (m_buttons.size() < kMaxPhotos)
        addButton();
    adjustFrameSize();
}

void CShopPhotoFrame::setUploadButton(bool enabled, const QString& text)
{
    if (m_buttons.isEmpty())
        return;
    m_buttons.last()->setButtonEnabled(enabled);
    m_buttons.last()->setButtonText(text);
}

void CShopPhotoFrame::setFrameEnabled(bool enabled)
{
    // Remembered for buttons that addButton creates later.
    m_enabled = enabled;
    for (CPushButtonLicense* button : qAsConst(m_buttons))
        button->setButtonEnabled(enabled);
}
