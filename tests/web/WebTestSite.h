#pragma once

// Pages served here as the community's and foreign sites, loaded into a
// frame, and script of the test's own run in them.
#include "FakeRestServer.h"
#include "HVBrowserFrame.h"
#include "WebTestPage.h"

#include <QElapsedTimer>
#include <QtTest>

#include <functional>
#include <memory>

// Reports "pageup" once loaded; record(v) comes back as "recorded"; the
// bundle's calls are recorded with their names.
inline QByteArray sitePage(const QByteArray& name, const QByteArray& extra = QByteArray(), const QByteArray& head = QByteArray())
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\">" + head + "<title>" + name
        + "</title></head><body><script>"
          "function send(o){window.cpp.JS_COMMUNICATION(JSON.stringify(o));}"
          "function record(v){send({type:'recorded',params:{value:v}});}"
          "window.jsBundle={openTab:function(s){record('openTab:'+s);},"
          "onPushMessage:function(s){record('push:'+s);},"
          "notifyOpenFileState:function(c){record('state:'+c);}};"
          "window.addEventListener('load',function(){send({type:'pageup',params:{name:'"
        + name + "'}});});</script>" + extra + "</body></html>";
}

inline FakeRestServer::Reply html(const QByteArray& body)
{
    return FakeRestServer::raw(body, "text/html; charset=utf-8");
}

// Runs a script in the page; false when the page has not answered in time.
// An answer later than the wait finds its own place.
inline bool answersWithin(HVBrowserFrame* frame, const QString& script, int timeoutMs, QVariant* value = nullptr)
{
    const auto answer = std::make_shared<QPair<bool, QVariant>>();
    frame->webPage()->runJavaScript(script, [answer](const QVariant& result) { *answer = { true, result }; });
    QElapsedTimer timer;
    timer.start();
    while (!answer->first && timer.elapsed() < timeoutMs)
        QTest::qWait(20);
    if (value)
        *value = answer->second;
    return answer->first;
}

// Runs a script of the test's own in the page and waits for its answer: a
// round trip through the page's renderer.
inline QVariant evaluate(HVBrowserFrame* frame, const QString& script)
{
    QVariant value;
    answersWithin(frame, script, 20000, &value);
    return value;
}


inline std::unique_ptr<HVBrowserFrame> openFrame(
    const QString& url, std::unique_ptr<CommandLog>& log, bool ready)
{
    auto frame = std::make_unique<HVBrowserFrame>();
    log = std::make_unique<CommandLog>(frame.get());
    frame->resize(320, 240);
    frame->loadUrl(url, false);
    frame->show();
    [&] { QVERIFY(log->waitFor(QStringLiteral("pageup")) >= 0); }();
    if (ready) {
        pageSendsText(frame.get(), QStringLiteral(R"({"type":"removeloading"})"));
        [&] { QTRY_VERIFY_WITH_TIMEOUT(frame->isPageReady(), 20000); }();
    }
    // The engine's end of the load has been reported by now too.
    evaluate(frame.get(), QStringLiteral("1"));
    return frame;
}
