#pragma once

class QObject;
class QString;

// A warning about what a page keeps doing wrong: written at most once per
// interval, then the count of what came meanwhile. A foreign page could
// otherwise flush the log.
class RepeatedWarning
{
public:
    explicit RepeatedWarning(const char* moreText)
        : m_moreText(moreText)
    {
    }
    // The context ends the interval's count with its life.
    void note(QObject* context, const QString& warning);

private:
    const char* m_moreText;
    int m_count = 0;
    bool m_due = false;
};
