#pragma once

#include "FakeHttpServer.h"

#include <QList>
#include <QMutex>

// Serves one file for download tests and the stand-in's update package:
// ranges answered with 206, and per request a scripted misbehaviour (a body
// cut short, a range ignored, no length, a slow trickle, a 404).
class FakeFileServer final : public FakeHttpServer
{
public:
    struct Step
    {
        enum Kind
        {
            Whole,       // the body, or the asked range with 206
            CutAfter,    // like Whole, but the connection closes after `bytes` bytes of it
            IgnoreRange, // always the whole body with 200
            NoLength,    // the whole body with 200 and no Content-Length
            Trickle,     // like Whole, 1 KiB every 50 ms until done or stopped
            Stall,       // 200 without a length, then no byte until the server stops
            NotFound     // 404
        };
        Kind kind = Whole;
        qint64 bytes = 0;
    };

    explicit FakeFileServer(QByteArray body = QByteArray(), QString path = QStringLiteral("/package.zip"));
    ~FakeFileServer() override;

    void setBody(const QByteArray& body);
    // Steps for the next requests, in order; Whole after the last.
    void script(const QList<Step>& steps);
    // The Range header of every request so far ("" when none).
    QList<QByteArray> ranges() const;
    // The address of the file.
    QString url() const;

protected:
    Response handle(const Request& request) override;
    bool handleRaw(mg_connection* connection, const Request& request) override;

private:
    QString m_path;
    mutable QMutex m_mutex;
    QByteArray m_body;
    QList<Step> m_steps;
    QList<QByteArray> m_ranges;
};
