#pragma once

#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QStackedWidget;
class QToolButton;
class QtPaletteWidget;
class ScreenshotContext;

// The screenshot tool bar: six tools, undo, save, exit and finish, and
// below them the palette of the chosen tool.
class QtScreeshotMenus final : public QWidget
{
    Q_OBJECT

public:
    QtScreeshotMenus(ScreenshotContext* context, QWidget* parent);

    QButtonGroup* buttonGroup() const { return m_group; }
    QStackedWidget* stackedWidget() const { return m_stacked; }
    QtPaletteWidget* paletteForTool(int id) const;
    QAbstractButton* toolButton(int id) const;

public slots:
    void onDrawButtonClicked(QAbstractButton* button);
    void on_toolButtonUndo_clicked(bool checked);
    void on_toolButtonSave_clicked(bool checked);
    void on_toolButtonExit_clicked(bool checked);
    void on_toolButtonFinish_clicked(bool checked);

private:
    ScreenshotContext* m_context;
    QButtonGroup* m_group = nullptr;
    QStackedWidget* m_stacked = nullptr;
};
