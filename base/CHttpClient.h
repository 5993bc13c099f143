#pragma once

#include <map>
#include <string>

// Header table of a request: name -> value, both 8-bit texts.
using CHttpHeader = std::map<std::string, std::string>;

// Blocking HTTP client over libcurl's easy interface. One object per exchange;
// objects are independent, so several threads may post at once.
class CHttpClient
{
public:
    CHttpClient();
    ~CHttpClient();
    CHttpClient(const CHttpClient&) = delete;
    CHttpClient& operator=(const CHttpClient&) = delete;

    // POSTs body to url. timeoutSec limits the whole exchange (0: no limit).
    // The reply body lands in response, curl's detailed error text in errbuf.
    // Returns the CURLcode: 0 success, 7 no connection, 28 time-out, ...
    int Post(const std::string& url, const std::string& body, const CHttpHeader& headers,
             int timeoutSec, std::string& response, std::string& errbuf);

    // Short technical text of a result code.
    static std::string getErrorString(int code);
    // Text for users (UTF-8): 7 gives "连接服务器失败", 28 a text with "超时".
    static std::string getErrorShowString(int code);

    // CA bundle used to verify servers in addition to the system's; empty for
    // the system bundle only. Process-wide.
    static void setCaFile(const std::string& path);
    static std::string caFile();
};
