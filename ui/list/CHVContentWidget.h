#pragma once

#include <QWidget>

class CHVList;
class CHVListItem;

// Base of the widget shown in one row of a CHVList.
class CHVContentWidget : public QWidget
{
public:
    explicit CHVContentWidget(QWidget* parent = nullptr);

    virtual void setStick(bool stick);
    virtual void updateContent();

    void setListItem(CHVListItem* item);
    CHVList* getList() const { return m_list; }
    CHVListItem* getListItem() const { return m_item; }

protected:
    CHVList* m_list = nullptr;
    CHVListItem* m_item = nullptr;
};
