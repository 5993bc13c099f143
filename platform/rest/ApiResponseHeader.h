#pragma once

#include <QMetaType>
#include <QString>

// Outcome of one REST exchange: success flag, return code and messages, and
// the URL, posted text and reply text (the last two with secrets masked).
class ApiResponseHeader
{
public:
    ApiResponseHeader() = default;
    ApiResponseHeader(const ApiResponseHeader&) = default;
    ApiResponseHeader& operator=(const ApiResponseHeader&) = default;
    virtual ~ApiResponseHeader() = default;

    virtual bool isSuccess() const;
    // The stored message, worded for users when it is a transport failure.
    virtual QString getReturnMsg() const;
    virtual QString getReturnCode() const;
    virtual QString getErrorMsg() const;
    virtual const QString& getUrl() const;
    virtual const QString& getPost() const;
    virtual const QString& getResp() const;
    virtual void setSuccess(bool success);
    virtual void setReturnMsg(const QString& message);
    virtual void setReturnCode(const QString& code);
    virtual void setErrorMsg(const QString& message);
    virtual void setPost(const QString& post);
    virtual void setResp(const QString& resp);
    virtual void setUrl(const QString& url);
    // Everything but the URL; the return message in its worded form.
    virtual void copyHeaders(const ApiResponseHeader* other);

    static constexpr auto kTransportErrorPrefix = "接口请求出错,";

private:
    bool m_success = false;
    QString m_returnCode;
    QString m_returnMsg;
    QString m_errorMsg;
    QString m_url;
    QString m_post;
    QString m_resp;
};

Q_DECLARE_METATYPE(ApiResponseHeader)
