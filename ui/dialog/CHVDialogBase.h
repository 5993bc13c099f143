#pragma once

#include "HVShadow.h"

#include <QDialog>

#include <memory>

class QFrame;
class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// Base of every dialog: frameless, with its own title bar (title, minimise,
// maximise/restore, close), dragged to move, optionally resized by its edges,
// and a drop shadow. Looks come from the using program's style sheet through
// the object names "dialogbase_*".
class CHVDialogBase : public QDialog
{
    Q_OBJECT

public:
    // Resize regions under the pointer.
    enum Region
    {
        Top = 0,
        Bottom,
        Left,
        Right,
        TopLeft,
        BottomLeft,
        BottomRight,
        TopRight,
        None
    };

    explicit CHVDialogBase(QWidget* parent = nullptr);
    ~CHVDialogBase() override;

    void setTitle(const QString& title);
    void ShowMinButton(bool show);
    void ShowMaxButton(bool show);
    void ShowMinAndMaxButton(bool show);
    void setFrameTitleVisible(bool visible);
    void setZoom(bool zoom);
    void setSize(int w, int h);
    void resetMinimumSize(int w, int h);

    QWidget* getClose() const;
    QWidget* getParent() const;

protected slots:
    void setDlgMin();
    void setDlgMax();

protected:
    void getRegion(const QPoint& globalPos);
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    int region() const { return m_region; }
    bool isPressed() const { return m_pressed; }
    HVShadow& shadow() { return m_shadow; }

private:
    struct Form;
    void buildForm();

    std::unique_ptr<Form> m_form;
    HVShadow m_shadow;
    bool m_pressed = false;
    int m_dragX = 0;
    int m_dragY = 0;
    bool m_zoomable = false;
    int m_region = None;
    bool m_maximised = false;
};
