#pragma once

#include "ApiResponseHeader.h"
#include "QVariantHelper.h"

#include <QString>
#include <QVariantMap>

#include <type_traits>
#include <typeinfo>

// Emits ApiService::setReturnMessage with a copy of header (ApiService.cpp).
void broadcastReturnMessage(const ApiResponseHeader& header);

// A typed reply: the header plus the body read from the reply's "result" and
// the caller's own context, which travels with the request untouched.
template <typename T> class ApiResponseBase : public ApiResponseHeader
{
public:
    T body {};
    QVariantMap context;

    virtual void parseHeader(const QVariantMap& reply) = 0;

    virtual void setBody(const T& value) { body = value; }

    // Throws the conversion's text when the value is of a kind the body type
    // cannot take; the body is then left as it was.
    virtual void parseBody(const QVariantMap& reply, const QString& key)
    {
        if constexpr (!std::is_same_v<T, void*>) {
            const QVariant value = key.isEmpty() ? QVariant(reply) : reply.value(key);
            if (value.isValid() && !value.isNull())
                QVariantHelper::convert<T>(value, &body);
        } else {
            Q_UNUSED(reply);
            Q_UNUSED(key);
        }
    }
};

template <typename T> class ApiResponse : public ApiResponseBase<T>
{
public:
    int total = 0; // -1 after a parsed reply without "total"
    QString reqSeq;
    bool quiet = false; // when set, a parsed reply is not broadcast

    void copyHeaders(const ApiResponseHeader* other) override
    {
        ApiResponseHeader::copyHeaders(other);
        if (other && typeid(*other) == typeid(ApiResponse<QVariantMap>)) {
            const auto* source = static_cast<const ApiResponse<QVariantMap>*>(other);
            total = source->total;
            reqSeq = source->reqSeq;
        }
    }

    void parseHeader(const QVariantMap& reply) override
    {
        this->setReturnCode(reply.value(QStringLiteral("retCode")).toString());
        this->setReturnMsg(reply.value(QStringLiteral("retMsg")).toString());
        this->setErrorMsg(reply.value(QStringLiteral("errMsg")).toString());
        this->setSuccess(this->getReturnCode() == QLatin1String("200"));
        total = reply.contains(QStringLiteral("total")) ? reply.value(QStringLiteral("total")).toInt() : -1;
        if (reply.contains(QStringLiteral("reqSeq")))
            reqSeq = reply.value(QStringLiteral("reqSeq")).toString();
        if (!this->isSuccess())
            this->setReturnMsg(this->getReturnMsg() + this->getErrorMsg());
        if (!quiet)
            broadcastReturnMessage(*this);
    }
};
