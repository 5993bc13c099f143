#pragma once

#include "CLineEditSearch.h"

#include <QList>
#include <QStringList>

class CPopUpFrame;
class CPopUpListWidget;

// A search field with a pop-up of organisation suggestions under it. Down moves
// into the list, Up on its first row comes back, Return or a click picks a row.
class CLineEditPopUpSearch : public CLineEditSearch
{
    Q_OBJECT

public:
    explicit CLineEditPopUpSearch(QWidget* parent = nullptr);
    ~CLineEditPopUpSearch() override;

    // Each row: [logo image path, organisation name, second line].
    void setSuggestions(const QList<QStringList>& rows);

    QStringList chosenRow() const { return m_chosen; }
    CPopUpFrame* popUp() const { return m_popUp; }
    CPopUpListWidget* popUpList() const { return m_list; }

public slots:
    void on_doClosePopup();
    void on_popUpKey();
    void on_popReturnKey(int selection);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void createList();

    bool m_listHasFocus = false;
    CPopUpFrame* m_popUp = nullptr;
    CPopUpListWidget* m_list = nullptr;
    QList<QStringList> m_rows;
    QStringList m_chosen;
};
