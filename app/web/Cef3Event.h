#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

// What the engine side reports to the page's frame.
enum Cef3EventType {
    // The page's browser exists; text "cef3 create finished.".
    Cef3BrowserCreated = 0,
    // The page sent a command line; the text is the page's own.
    Cef3PageCommand = 1,
    // Reserved; nothing sends it.
    Cef3ExtraEvent = 2,
};

Q_DECLARE_METATYPE(Cef3EventType)

// The one channel from a page's handler to its frame. It lives on the GUI
// thread; receivers connect with the automatic type.
class Cef3Event final : public QObject
{
    Q_OBJECT

public:
    explicit Cef3Event(QObject* parent = nullptr);

signals:
    void Cef3Communication(Cef3EventType type, QString cmdline);
};
