#pragma once

#include <QFrame>
#include <QPointer>

class QVBoxLayout;

// A small always-on-top window for drop-down lists. It hides itself when its
// window loses the keyboard focus, for example when the user clicks elsewhere.
class CPopUpFrame : public QFrame
{
    Q_OBJECT

public:
    explicit CPopUpFrame(QWidget* parent = nullptr);

    // The layout the owner fills.
    QVBoxLayout* popUpLayout() const { return m_layout; }

    // Gives the keyboard focus back to a widget of the owner's window and stays
    // open: the focus leaves on purpose, not because the user went elsewhere.
    void handFocusTo(QWidget* widget);

    // Where the keyboard focus goes when the owner hides the pop-up while it has
    // the focus (a row was chosen); X11 would otherwise leave no window focused.
    void setReturnFocusWidget(QWidget* widget) { m_returnFocus = widget; }

    void setVisible(bool visible) override;

protected:
    void changeEvent(QEvent* event) override;

private:
    QVBoxLayout* m_layout = nullptr;
    bool m_handingOver = false;
    QPointer<QWidget> m_returnFocus;
};
