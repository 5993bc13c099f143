#pragma once

#include <QScrollArea>

class QSpacerItem;
class QVBoxLayout;

// A borderless vertical scroll area holding a top-aligned column of widgets.
class CDynamicScrollAreaWidget : public QScrollArea
{
public:
    explicit CDynamicScrollAreaWidget(QWidget* parent = nullptr);

    // Adds a widget at the end of the column, above the bottom spacer.
    void addWidget(QWidget* widget);

private:
    QVBoxLayout* m_column = nullptr;
    QSpacerItem* m_bottomSpacer = nullptr;
};
