#pragma once

#include <QStyledItemDelegate>
#include <QTextOption>

// A long text of a yellow page, wrapped to the cell; the row grows to fit it.
// It serves one cell (installed for one row of the table).
class CMuchTextDelegate : public QStyledItemDelegate
{
public:
    CMuchTextDelegate(int role, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    int m_nRole;
    mutable int m_nLastWidth = 0;
    mutable QString m_lastText;
    QTextOption m_textOption;
    mutable QString m_wrappedText;
};
