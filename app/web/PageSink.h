#pragma once

#include <QObject>
#include <QString>

class QWidget;

// The page a command came from, as the command bridge sees it: scripts run
// in it and boxes shown over it. A browser frame gives its own; the bridge
// holds it by QPointer, so a page that is gone gets no late answer.
class PageSink : public QObject
{
    Q_OBJECT

public:
    explicit PageSink(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    // The page may hold scripts back until it has loaded.
    virtual void executeJavaScript(const QString& script) = 0;
    // A modal information box over the page.
    virtual void showInfoDialog(const QString& title, const QString& text) = 0;
    // Parent of the windows a command opens for the page; may be null.
    virtual QWidget* dialogParent() const = 0;
};
