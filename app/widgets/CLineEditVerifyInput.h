#pragma once

#include "CLineEdit.h"
#include "LineEditStyles.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>

// A field beside an orange message label, for forms that validate as the user
// types; the owner turns the field red and writes the message.
template <int Width, int Height, int Password> class CLineEditVerifyInput : public QFrame
{
public:
    explicit CLineEditVerifyInput(QWidget* parent = nullptr)
        : QFrame(parent)
    {
        m_field = new CLineEdit(this);
        m_label = new QLabel(this);

        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(10);
        grid->setColumnStretch(0, 0);
        grid->setColumnStretch(1, 1);
        grid->addWidget(m_field, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(m_label, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);

        setStyleSheet(QString::fromLatin1(qss_verify_frame));
        setFixedHeight(Height);
        setFocusProxy(m_field);

        m_field->setFixedSize(Width, Height);
        m_field->setStyleSheet(QString::fromLatin1(qss_verify_field));
        if (Password) {
            m_field->setEchoMode(QLineEdit::Password);
            m_field->setAttribute(Qt::WA_InputMethodEnabled, false);
        }

        m_label->setText(QString());
        m_label->setTextFormat(Qt::PlainText); // tips may quote the service
        m_label->setFocusProxy(m_field);
        m_label->setBuddy(m_field);
        m_label->setFixedHeight(Height);
        m_label->setStyleSheet(QString::fromLatin1(qss_verify_message));
    }

    void setVerifyState(bool valid, const QString& message)
    {
        m_label->setText(message);
        m_field->setStyleSheet(QString::fromLatin1(valid ? qss_verify_field : qss_verify_field_error));
    }
    // The form's names for the same: the text as typed, and the verdict with its tip.
    QString text() const { return m_field->text(); }
    void setTip(bool passed, const QString& tip) { setVerifyState(passed, tip); }

    CLineEdit* field() const { return m_field; }
    QLabel* messageLabel() const { return m_label; }

private:
    CLineEdit* m_field = nullptr;
    QLabel* m_label = nullptr;
};
