#pragma once

#include <QFrame>
#include <QList>
#include <QStringList>

class QLabel;

// A dark explanation bubble with an arrow on top; each item is (title, text).
class CExplainWhatthisWnd : public QFrame
{
    Q_OBJECT

public:
    explicit CExplainWhatthisWnd(QWidget* parent = nullptr);

    void setExplainItems(const QList<QStringList>& items);

    QLabel* bodyLabel() const { return m_body; }
    QLabel* arrowLabel() const { return m_arrow; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* m_body = nullptr;
    QLabel* m_arrow = nullptr;
};
