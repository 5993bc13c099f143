/*
 * Keeps a cell's session text and a plain pointer to its widget beside the usual item data. The
 * item does not delete the widget, so the pointer must be replaced or set to null before the
 * widget goes away.
 */
#pragma once

#include <QString>
#include <QTableWidgetItem>

class CHVTableContentWidget;

// A cell of a CHVTable, linked to the widget that shows it.
class CHVTableItem : public QTableWidgetItem
{
public:
    CHVTableItem();
    CHVTableItem(const CHVTableItem& other);
    CHVTableItem& operator=(const CHVTableItem& other);
    ~CHVTableItem() override;

    void setContentWidget(CHVTableContentWidget* widget) { m_widget = widget; }
    CHVTableContentWidget* getContentWidget() const { return m_widget; }
    void setSessionID(const QString& id) { m_sessionId = id; }
    QString getSessionID() const { return m_sessionId; }

    void update();

private:
    CHVTableContentWidget* m_widget = nullptr;
    QString m_sessionId;
};
