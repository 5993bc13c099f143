#pragma once

#include "CComboBoxCommon.h"

class CLineEdit;
class QLabel;

// The login window's account box: an editable combo with a phone icon whose rows
// are the remembered accounts, each with a delete button.
class CComboBoxLogin : public CComboBoxCommon
{
    Q_OBJECT

public:
    explicit CComboBoxLogin(QWidget* parent = nullptr);

    void insertAccount(int row, const QString& account);

    CLineEdit* field() const { return m_field; }
    QLabel* phoneIcon() const { return m_phoneIcon; }

signals:
    void sgDeleteItem(const QString& data);

public slots:
    void onSelectItem(const QString& data);
    void onDeleteItem(const QString& data);

private:
    QLabel* m_phoneIcon = nullptr;
    CLineEdit* m_field = nullptr;
};
