#pragma once

#include "HVBrowserFrame.h"
#include "JsLiteral.h"

#include <QSignalSpy>
#include <QWebEnginePage>
#include <QtTest>

// A local page that reports "pageup" once loaded and "recorded" for every
// record(value) call, so tests see what the client's scripts did.
inline QByteArray recordingPage(const QByteArray& name)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body><script>"
           "function send(o){window.cpp.JS_COMMUNICATION(JSON.stringify(o));}"
           "function record(v){send({type:'recorded',params:{value:v}});}"
           "window.jsBundle={openTab:function(s){record(s);}};"
           "window.addEventListener('load',function(){send({type:'pageup',params:{name:'"
        + name
        + "'}});});"
          "</script></body></html>";
}

// Page commands as the frame's subscribers see them.
struct CommandLog
{
    explicit CommandLog(HVBrowserFrame* frame)
        : spy(frame, &HVBrowserFrame::jsCommnad)
    {
    }

    QStringList types() const
    {
        QStringList out;
        for (const QList<QVariant>& call : spy)
            out << call.at(0).toString();
        return out;
    }
    QVariantMap params(int index) const { return spy.at(index).at(1).toMap(); }
    // Waits until a command of that type arrived; its index or -1.
    int waitFor(const QString& type, int timeoutMs = 20000)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            const int index = types().indexOf(type);
            if (index >= 0)
                return index;
            spy.wait(200);
        }
        return types().indexOf(type);
    }
    QStringList recorded() const
    {
        QStringList out;
        for (const QList<QVariant>& call : spy)
            if (call.at(0).toString() == QLatin1String("recorded"))
                out << call.at(1).toMap().value(QStringLiteral("value")).toString();
        return out;
    }

    QSignalSpy spy;
};

// Waits until the frame's page has loaded (for page classes, which keep
// their commands to themselves).
inline bool waitForPageLoaded(HVBrowserFrame* frame, const QString& name, int timeoutMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    bool loaded = false;
    while (!loaded && timer.elapsed() < timeoutMs) {
        QTest::qWait(50);
        if (!frame->webPage())
            continue;
        bool answered = false;
        frame->webPage()->runJavaScript(
            QStringLiteral("document.readyState === 'complete' && location.href.indexOf(%1) >= 0")
                .arg(jsStringLiteral(name)),
            [&](const QVariant& result) {
                loaded = result.toBool();
                answered = true;
            });
        while (!answered && timer.elapsed() < timeoutMs)
            QTest::qWait(20);
    }
    return loaded;
}

// Sends a command text exactly as a page's script would.
inline void pageSends(HVBrowserFrame* frame, const QString& argumentsScript)
{
    frame->webPage()->runJavaScript(QStringLiteral("window.cpp.JS_COMMUNICATION(%1);").arg(argumentsScript));
}

inline void pageSendsText(HVBrowserFrame* frame, const QString& text)
{
    pageSends(frame, jsStringLiteral(text));
}
