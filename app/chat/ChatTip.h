#pragma once

#include <QFrame>

class QLabel;
class QPushButton;

// A yes/no question over the chat view; either answer closes it.
class ChatTip : public QFrame
{
    Q_OBJECT

public:
    explicit ChatTip(QWidget* parent = nullptr);

    // Shows the bar; the text's tool tip is the text in lines of 30.
    void setTipText(const QString& title, const QString& text);
    void setButtonTexts(const QString& yes, const QString& no);

    QLabel* titleLabel() const { return m_title; }
    QLabel* textLabel() const { return m_text; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void sgOkClick();
    void sgCancelClick();

public slots:
    void onOkClick();
    void onCancelClick();

private:
    QLabel* m_title = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};
