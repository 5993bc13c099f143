#pragma once

#include <QTextEdit>

// A text edit with a maximum length (text past it is cut at the cursor) and a
// placeholder that disappears while the field has the focus.
class CTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit CTextEdit(QWidget* parent = nullptr);

    void setPlaceholderText(const QString& text);
    void setPlaceholderManaged(bool managed) { m_placeholderManaged = managed; }
    void setEditEnabled(bool enabled);

    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length) { m_maxLength = length; }

public slots:
    void on_textPasswordChanged();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    int m_maxLength = 128;
    bool m_placeholderManaged = false;
    QString m_placeholder;
};
