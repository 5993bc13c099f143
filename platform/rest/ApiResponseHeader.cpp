/*
 * Holds the outcome of a request as plain fields. getReturnMsg is the one getter that may change
 * what it returns, and it does so on each call without touching the stored text. copyHeaders works
 * through the virtual getters and setters, so a subclass's overrides take part.
 */
#include "ApiResponseHeader.h"

bool ApiResponseHeader::isSuccess() const
{
    return m_success;
}

// With the code "500" and no transport prefix, a message containing "超时" comes back unchanged;
// with an empty code it is reworded.
QString ApiResponseHeader::getReturnMsg() const
{
    // Only the transport's own texts are reworded; a service message that
    // happens to mention a time-out is shown as the service sent it.
    const bool transportFailure
        = m_returnCode.isEmpty() || m_returnMsg.startsWith(QString::fromUtf8(kTransportErrorPrefix));
    if (!transportFailure)
        return m_returnMsg;
    // Tested before the time-out, so a message containing both phrases gets the network text.
    if (m_returnMsg.contains(QStringLiteral("接口请求出错,连接服务器失败")))
        return QStringLiteral("网络异常，请检查网络!");
    if (m_returnMsg.contains(QStringLiteral("超时")))
        return QStringLiteral("连接服务器失败!");
    return m_returnMsg;
}

QString ApiResponseHeader::getReturnCode() const
{
    return m_returnCode;
}

QString ApiResponseHeader::getErrorMsg() const
{
    return m_errorMsg;
}

const QString& ApiResponseHeader::getUrl() const
{
    return m_url;
}

const QString& ApiResponseHeader::getPost() const
{
    return m_post;
}

const QString& ApiResponseHeader::getResp() const
{
    return m_resp;
}

void ApiResponseHeader::setSuccess(bool success)
{
    m_success = success;
}

void ApiResponseHeader::setReturnMsg(const QString& message)
{
    m_returnMsg = message;
}

void ApiResponseHeader::setReturnCode(const QString& code)
{
    m_returnCode = code;
}

void ApiResponseHeader::setErrorMsg(const QString& message)
{
    m_errorMsg = message;
}

void ApiResponseHeader::setPost(const QString& post)
{
    m_post = post;
}

void ApiResponseHeader::setResp(const QString& resp)
{
    m_resp = resp;
}

void ApiResponseHeader::setUrl(const QString& url)
{
    m_url = url;
}

void ApiResponseHeader::copyHeaders(const ApiResponseHeader* other)
{
    if (!other)
        return;
    setSuccess(other->isSuccess());
    setReturnCode(other->getReturnCode());
    // The target stores the reworded text. Neither replacement contains a phrase searched for
    // above, so copying a copy changes nothing further.
    setReturnMsg(other->getReturnMsg());
    setErrorMsg(other->getErrorMsg());
    setResp(other->getResp());
    setPost(other->getPost());
}
