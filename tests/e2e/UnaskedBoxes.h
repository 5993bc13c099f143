#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>

#include <functional>

class QWidget;

// Message boxes nobody asked for: while it watches, each modal message box is
// recorded by its text and closed. A modal window that answer takes care of
// (answer returns true) is left to it.
class UnaskedBoxes : public QObject
{
public:
    explicit UnaskedBoxes(std::function<bool(QWidget*)> answer = {});

    void watch();
    QStringList texts() const { return m_texts; }
    bool isEmpty() const { return m_texts.isEmpty(); }
    QString joined() const { return m_texts.join(QLatin1Char('\n')); }

private:
    void poll();

    std::function<bool(QWidget*)> m_answer;
    QStringList m_texts;
    QTimer m_timer;
};
