/*
 * A 50 ms timer keeps firing inside a box's own modal event loop, so boxes get recorded and
 * rejected while the code that opened them waits.
 */
#include "UnaskedBoxes.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>

UnaskedBoxes::UnaskedBoxes(std::function<bool(QWidget*)> answer)
    : m_answer(std::move(answer))
{
    connect(&m_timer, &QTimer::timeout, this, &UnaskedBoxes::poll);
}

void UnaskedBoxes::watch()
{
    m_timer.start(50);
}

void UnaskedBoxes::poll()
{
    QWidget* modal = QApplication::activeModalWidget();
    // An empty answer is skipped, since calling it would throw; a set one is asked again each tick
    // while the window stays.
    if (modal && m_answer && m_answer(modal))
        return;
    auto* text = modal ? modal->findChild<QLabel*>(QStringLiteral("msgBox_text")) : nullptr;
    if (!text)
        return;
    m_texts << text->text();
    qobject_cast<QDialog*>(modal)->reject();
}
