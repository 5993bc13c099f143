#pragma once

#include "CComboBoxStyle.h"
#include "WidgetStyles.h"

#include <QFrame>

// Three selection combo boxes side by side on white, used as a table cell editor.
class CComboBoxFrame : public QFrame
{
    Q_OBJECT

public:
    using Combo = CComboBoxStyle<qss_combobox_ffffff>;

    explicit CComboBoxFrame(QWidget* parent = nullptr);

    Combo* first() const { return m_first; }
    Combo* second() const { return m_second; }
    Combo* third() const { return m_third; }

private:
    Combo* m_first = nullptr;
    Combo* m_second = nullptr;
    Combo* m_third = nullptr;
};
