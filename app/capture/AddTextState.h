#pragma once

#include "IOperatingState.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>

class QtTextWidget;
class ScreenshotContext;

// The text tool: a click inside the selection opens a text box there; a
// click while one is being edited ends it, and a blank box goes away.
class AddTextState final : public QObject, public IOperatingState
{
    Q_OBJECT

public:
    explicit AddTextState(ScreenshotContext* context)
        : m_context(context)
    {
    }

    void mousePress(QMouseEvent* event) override;
    void reset() override;
    void enter() override;
    void leave() override;
    QCursor cursor() override;

    QtTextWidget* editedBox() const { return m_box; }

public slots:
    void onFontSizeOrColorChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finishText();
    void endEditing();

    ScreenshotContext* m_context;
    QPointer<QtTextWidget> m_box;
    QMetaObject::Connection m_paletteConnection;
};
