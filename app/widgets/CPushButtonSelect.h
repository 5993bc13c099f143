#pragma once

#include <QPushButton>

class QLabel;

// A checkable tag button that shows a check-mark corner while checked. The
// owner keeps the entry's id in it and uses the same id in its button group.
class CPushButtonSelect : public QPushButton
{
    Q_OBJECT

public:
    explicit CPushButtonSelect(const QString& text, QWidget* parent = nullptr);

    int itemId() const { return m_itemId; }
    void setItemId(int id) { m_itemId = id; }
    QString itemText() const { return m_text; }
    QLabel* checkMark() const { return m_checkMark; }

public slots:
    void setItemChecked(bool check);

private:
    int m_itemId = 0;
    QString m_text;
    QLabel* m_checkMark = nullptr;
};
