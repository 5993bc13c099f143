#pragma once

#include <QComboBox>

class QListWidget;

// A combo box whose drop-down list is a QListWidget, so rows can carry widgets.
class CComboBoxCommon : public QComboBox
{
public:
    explicit CComboBoxCommon(QWidget* parent = nullptr);

    QListWidget* listWidget() const { return m_list; }

private:
    QListWidget* m_list = nullptr;
};
