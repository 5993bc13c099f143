/*
 * Lays out a one-row bar of bold title, text and two link-like buttons, whose clicks reach the
 * outside as signals. The constructor builds and wires the row once; setTipText() then fills the
 * labels and shows it. An answer emits its signal and closes the bar, which without
 * Qt::WA_DeleteOnClose only hides it, so the same object can ask again through setTipText().
 */
#include "ChatTip.h"

#include "HVUiHelper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

QPushButton* makeAnswer(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setFixedHeight(30);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton{border:0px; font:14px; color:#209ffc;}QPushButton:hover{text-decoration:underline;}"));
    return button;
}

} // namespace

ChatTip::ChatTip(QWidget* parent)
    : QFrame(parent)
{
    setStyleSheet(QStringLiteral("ChatTip{border:0px;background-color:#FFE680;}"));
    setMinimumHeight(30);
    m_title = new QLabel(this);
    m_title->setStyleSheet(QStringLiteral("QLabel{font:bold;}"));
    m_text = new QLabel(this);
    m_text->setStyleSheet(QStringLiteral("QLabel{font:14px;}"));
    m_ok = makeAnswer(QStringLiteral("是"), this);
    m_cancel = makeAnswer(QStringLiteral("否"), this);
    connect(m_ok, &QPushButton::clicked, this, &ChatTip::onOkClick);
    connect(m_cancel, &QPushButton::clicked, this, &ChatTip::onCancelClick);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 0, 10, 0);
    layout->setSpacing(10);
    layout->addWidget(m_title);
    layout->addWidget(m_text);
    layout->addWidget(m_ok);
    layout->addWidget(m_cancel);
    layout->addStretch();
}

void ChatTip::setTipText(const QString& title, const QString& text)
{
    m_title->setText(title);
    m_text->setText(text);
    m_text->setToolTip(GetBreakText(text, 30));
    show();
}

void ChatTip::setButtonTexts(const QString& yes, const QString& no)
{
    m_ok->setText(yes);
    m_cancel->setText(no);
}

// The signal goes out before close(), so slots connected directly run while the bar is still open
// and can read its labels.
void ChatTip::onOkClick()
{
    emit sgOkClick();
    close();
}

void ChatTip::onCancelClick()
{
    emit sgCancelClick();
    close();
}
