/*
 * Lays out a field, a button and a message label in one row whose sizes come from the template
 * arguments. The owner reads text() and reports its verdict through setTip, which writes the label
 * and swaps the field's style sheet. Clicks on the button are not handled here, so the owner
 * connects to button() itself. Focus given to the frame or the label goes on to the field.
 */
#pragma once

#include "CLineEdit.h"
#include "LineEditStyles.h"

#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

// A field, a button (such as the one that requests a verification code) and an
// orange message label in one row. The flag argument changes nothing.
template <int FieldWidth, int ButtonWidth, int Height, int Flag, const char* ButtonStyle>
class CLineEditButtonVerifyInput : public QFrame
{
public:
    // The class has no Q_OBJECT, which moc does not support in class templates, so it cannot
    // declare signals of its own.
    explicit CLineEditButtonVerifyInput(QWidget* parent = nullptr)
        : QFrame(parent)
    {
        m_field = new CLineEdit(this);
        m_label = new QLabel(this);
        m_button = new QPushButton(this);

        auto* grid = new QGridLayout(this);
        grid->setContentsMargins(0, 0, 0, 0);
        grid->setHorizontalSpacing(10);
        grid->setColumnStretch(0, 0);
        grid->setColumnStretch(1, 0);
        // Only the message column stretches, so the field and the button stay together on the
        // left.
        grid->setColumnStretch(2, 1);
        grid->addWidget(m_field, 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(m_button, 0, 1, Qt::AlignLeft | Qt::AlignVCenter);
        grid->addWidget(m_label, 0, 2, Qt::AlignLeft | Qt::AlignVCenter);

        setStyleSheet(QString::fromLatin1(qss_verify_frame));
        setFixedHeight(Height);
        setFocusProxy(m_field);

        m_field->setFixedSize(FieldWidth, Height);
        m_field->setStyleSheet(QString::fromLatin1(qss_verify_field));

        m_label->setText(QString());
        m_label->setTextFormat(Qt::PlainText); // tips may quote the service
        m_label->setFocusProxy(m_field);
        m_label->setBuddy(m_field);
        m_label->setFixedHeight(Height);
        m_label->setStyleSheet(QString::fromLatin1(qss_verify_message));

        m_button->setCursor(Qt::PointingHandCursor);
        m_button->setFixedSize(ButtonWidth, Height);
        // As a template argument, ButtonStyle must name a character array with static storage; a
        // string literal cannot be passed directly.
        m_button->setStyleSheet(QString::fromLatin1(ButtonStyle));
    }

    QString text() const { return m_field->text(); }
    // The tip beside the field, and the field's normal or error look.
    void setTip(bool passed, const QString& tip)
    {
        m_label->setText(tip);
        // The whole sheet is replaced, so setTip(true, QString()) removes both the message and the
        // error look.
        m_field->setStyleSheet(QString::fromLatin1(passed ? qss_verify_field : qss_verify_field_error));
    }

    CLineEdit* field() const { return m_field; }
    QLabel* messageLabel() const { return m_label; }
    QPushButton* button() const { return m_button; }

private:
    CLineEdit* m_field = nullptr;
    QLabel* m_label = nullptr;
    QPushButton* m_button = nullptr;
};
