#pragma once

#include <QLineEdit>

// The base of the program's line edits. It hides its placeholder while it has
// the focus, shows it in the text colour at half strength (a style sheet's
// colour would otherwise paint it like typed text) and, in password mode,
// draws the bullets in a smaller font than the placeholder.
class CLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CLineEdit(QWidget* parent = nullptr);

    void setPlaceholderText(const QString& text);
    void setEchoMode(QLineEdit::EchoMode mode);
    void setEnabled(bool enable);
    void setPlaceholderWhenEnabled(bool on);

    QString rememberedPlaceholder() const { return m_placeholder; }
    bool isPasswordMode() const { return m_passwordMode; }

public slots:
    void on_textPasswordChanged(const QString& txt);

protected:
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool m_placeholderWhenEnabled = false;
    QString m_placeholder;
    int m_normalFontSize = 14;
    bool m_passwordMode = false;
};
