#pragma once

#include "WhenWindowShown.h"

#include <QDialog>
#include <QLabel>

// Runs action on the first visible dialog once a modal box is up (the box
// runs its own event loop, so the test acts from inside it).
inline void whenBoxShown(std::function<void(QDialog*)> action)
{
    whenWindowShown<QDialog>(std::move(action));
}

inline QStringList labelTexts(QWidget* box)
{
    QStringList texts;
    const QList<QLabel*> labels = box->findChildren<QLabel*>();
    for (QLabel* label : labels)
        texts << label->text();
    return texts;
}
