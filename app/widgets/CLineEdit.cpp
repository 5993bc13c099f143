/*
 * Adds placeholder, font and palette handling to QLineEdit. The wanted placeholder is kept in
 * m_placeholder, because the one in the base class is blanked while the field has the focus. Text
 * and echo mode changes both end in on_textPasswordChanged, which picks the font size, and event()
 * works out the placeholder colour again when the style changes.
 */
#include "CLineEdit.h"

#include <QEvent>
#include <QFont>
#include <QPalette>

namespace {

constexpr auto kFontFamily = "微软雅黑";
constexpr int kPasswordFontSize = 12;

void setPixelFont(QLineEdit* edit, int size)
{
    QFont font(QString::fromUtf8(kFontFamily));
    font.setPixelSize(size);
    edit->setFont(font);
}

// A style sheet's text colour becomes the placeholder's too; the hint is
// told apart from typed text by drawing it at half strength.
void dimPlaceholder(QLineEdit* edit)
{
    QPalette palette = edit->palette();
    bool changed = false;
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive, QPalette::Disabled }) {
        QColor hint = palette.color(group, QPalette::Text);
        // Starts from the text colour and not from the present placeholder colour, so a repeated
        // run gives the same result and does not fade the hint further. An alpha of 255 becomes
        // 127.
        hint.setAlpha(hint.alpha() / 2);
        if (palette.color(group, QPalette::PlaceholderText) != hint) {
            palette.setColor(group, QPalette::PlaceholderText, hint);
            changed = true;
        }
    }
    if (changed)
        edit->setPalette(palette);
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
    // Stays set when the echo mode later changes to Normal, so a field that reveals its password
    // still gets its font switched, here to m_normalFontSize.
    if (mode == QLineEdit::Password)
        m_passwordMode = true;
    // The slot ignores its argument and reads text() itself.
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

bool CLineEdit::event(QEvent* event)
{
    const bool handled = QLineEdit::event(event);
    // After the style (sheet) has set the palette.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange)
        dimPlaceholder(this);
    return handled;
}

void CLineEdit::focusInEvent(QFocusEvent* event)
{
    // Calls the base class directly: this class's own setPlaceholderText would overwrite
    // m_placeholder with the empty string, and focusOutEvent would have nothing to restore.
    QLineEdit::setPlaceholderText(QString());
    QLineEdit::focusInEvent(event);
}

void CLineEdit::focusOutEvent(QFocusEvent* event)
{
    emit editingFinished();
    QLineEdit::setPlaceholderText(m_placeholder);
    QLineEdit::focusOutEvent(event);
}
