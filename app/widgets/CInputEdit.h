#pragma once

#include <QLineEdit>

class QPushButton;

// A plain line edit with a clear button shown only while it holds text.
class CInputEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit CInputEdit(QWidget* parent = nullptr);

    void setBorderVisible(bool visible);
    QPushButton* clearButton() const { return m_clear; }

signals:
    void sgClear();

public slots:
    void onTextChanged(const QString& text);
    void onClear();

private:
    QPushButton* m_clear = nullptr;
};
