#pragma once

#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

// Answers the modal boxes and small dialogs a window runs: records the texts
// of each and clicks the button named for its kind (by object name), or
// closes it. Windows not named in the answers are left alone. Of several
// answerers alive at once only the newest one answers.
class BoxAnswerer : public QObject
{
public:
    // class name of the modal widget -> object name of the button to click
    // (empty: close the window)
    explicit BoxAnswerer(QHash<QString, QString> answers = {})
        : m_answers(std::move(answers))
    {
        if (!m_answers.contains(QStringLiteral("CHVMessageBoxPri")))
            m_answers.insert(QStringLiteral("CHVMessageBoxPri"), QString());
        m_previous = newest();
        newest() = this;
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (newest() != this)
                return;
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            const QString kind = QString::fromLatin1(box->metaObject()->className());
            if (!m_answers.contains(kind))
                return;
            QStringList texts;
            for (QLabel* label : box->findChildren<QLabel*>())
                if (label->isVisibleTo(box) && !label->text().isEmpty())
                    texts << label->text();
            m_texts << texts.join(QLatin1Char('|'));
            m_kinds << kind;
            const QString name = m_answers.value(kind);
            auto* button = name.isEmpty() ? nullptr : box->findChild<QPushButton*>(name);
            if (button)
                button->click();
            else
                box->close();
        });
        m_timer.start(20);
    }

    ~BoxAnswerer() override
    {
        if (newest() == this)
            newest() = m_previous;
    }

    void setAnswer(const QString& kind, const QString& button) { m_answers.insert(kind, button); }
    QStringList texts() const { return m_texts; }
    QStringList kinds() const { return m_kinds; }
    int count() const { return m_texts.size(); }
    bool anyContains(const QString& text) const
    {
        for (const QString& t : m_texts)
            if (t.contains(text))
                return true;
        return false;
    }
    void clear()
    {
        m_texts.clear();
        m_kinds.clear();
    }

private:
    static BoxAnswerer*& newest()
    {
        static BoxAnswerer* answerer = nullptr;
        return answerer;
    }

    BoxAnswerer* m_previous = nullptr;
    QHash<QString, QString> m_answers;
    QStringList m_texts;
    QStringList m_kinds;
    QTimer m_timer;
};
