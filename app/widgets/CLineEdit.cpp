#include "CLineEdit.h"

#include <QFont>

namespace {

constexpr auto kFontFamily = "微软雅黑";
constexpr int kPasswordFontSize = 12;

void setPixelFont(QLineEdit* edit, int size)
{
    QFont font(QString::fromUtf8(kFontFamily));
    font.setPixelSize(size);
    edit->setFont(font);
}

} // namespace

CLineEdit::CLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &CLineEdit::on_textPasswordChanged);
}

void CLineEdit::setPlaceholderText(const QString& text)
{
    m_placeholder = text;
    QLineEdit::setPlaceholderText(text);
}

void CLineEdit::setEchoMode(QLineEdit::EchoMode mode)
{
    QLineEdit::setEchoMode(mode);
    if (mode == QLineEdit::Password)
        m_passwordMode = true;
    on_textPasswordChanged(QString());
}

void CLineEdit::setEnabled(bool enable)
{
    if (m_placeholderWhenEnabled && text().isEmpty())
        QLineEdit::setPlaceholderText(enable ? m_placeholder : QString());
    QWidget::setEnabled(enable);
}

void CLineEdit::setPlaceholderWhenEnabled(bool on)
{
    m_placeholderWhenEnabled = on;
}

void CLineEdit::on_textPasswordChanged(const QString&)
{
    if (!m_passwordMode)
        return;
    // Bullets at the placeholder's size look too heavy.
    if (echoMode() == QLineEdit::Password && !text().isEmpty()) {
        if (font().pixelSize() != kPasswordFontSize)
            setPixelFont(this, kPasswordFontSize);
        return;
    }
    if (font().pixelSize() != m_normalFontSize)
        setPixelFont(this, m_normalFontSize);
}

void CLineEdit::focusInEvent(QFocusEvent* event)
{
    QLineEdit::setPlaceholderText(QString());
    QLineEdit::focusInEvent(event);
}

void CLineEdit::focusOutEvent(QFocusEvent* event)
{
    emit editingFinished();
    QLineEdit::setPlaceholderText(m_placeholder);
    QLineEdit::focusOutEvent(event);
}
