/*
 * Sends a blocking POST through a curl handle that is made and freed within the call, so no
 * connection or option carries over to the next one. Threads share only the one-time curl set-up
 * and the CA file path, which a mutex guards. The code that Post returns is what the two error
 * text functions take.
 */
#include "CHttpClient.h"

#include <curl/curl.h>

#include <mutex>

namespace {

std::once_flag g_curlInit;
std::mutex g_caMutex;
std::string g_caFile;

// Curl calls this once per chunk, so the body is appended; response must come in empty to hold
// just this reply. Returning any other number than the bytes given makes curl abort the transfer.
size_t appendBody(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

} // namespace

CHttpClient::CHttpClient()
{
    std::call_once(g_curlInit, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CHttpClient::~CHttpClient() = default;

int CHttpClient::Post(const std::string& url, const std::string& body, const CHttpHeader& headers,
                      int timeoutSec, std::string& response, std::string& errbuf)
{
    CURL* curl = curl_easy_init();
    if (!curl) {
        errbuf = "curl_easy_init failed";
        return CURLE_FAILED_INIT;
    }

    curl_slist* headerList = nullptr;
    for (const auto& [name, value] : headers)
        headerList = curl_slist_append(headerList, (name + ": " + value).c_str());

    char curlError[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_POST, 1L);
    // Curl keeps only the pointer, so body has to outlive the transfer. The explicit size below
    // lets it contain zero bytes.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.data());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headerList);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &appendBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, curlError);
    // Keeps curl from using signals for time-outs, which would not work well with several threads.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // A redirect is not followed; its own reply is what the caller gets.
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    if (timeoutSec > 0)
        curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeoutSec));
    const std::string ca = caFile();
    if (!ca.empty())
        curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());

    const CURLcode code = curl_easy_perform(curl);
    // Curl does not fill the buffer for each error, hence the general text as a fallback. On
    // success errbuf is left as it was.
    if (code != CURLE_OK)
        errbuf = curlError[0] ? curlError : curl_easy_strerror(code);

    // The request uses the list until the transfer ends, so it is freed only now.
    curl_slist_free_all(headerList);
    curl_easy_cleanup(curl);
    return static_cast<int>(code);
}

std::string CHttpClient::getErrorString(int code)
{
    return curl_easy_strerror(static_cast<CURLcode>(code));
}

std::string CHttpClient::getErrorShowString(int code)
{
    switch (code) {
    case CURLE_OK:
        return "成功";
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return "服务器地址错误";
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
        return "无法解析服务器地址";
    case CURLE_COULDNT_CONNECT:
        return "连接服务器失败";
    case CURLE_OPERATION_TIMEDOUT:
        return "连接服务器超时";
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
        return "安全连接失败";
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
        return "与服务器的连接中断";
    default:
        // Codes without a text of their own keep their number: 23 gives "网络请求失败(23)".
        return "网络请求失败(" + std::to_string(code) + ")";
    }
}

void CHttpClient::setCaFile(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_caMutex);
    g_caFile = path;
}

std::string CHttpClient::caFile()
{
    // Returns a copy made under the lock, so a later setCaFile cannot change it during a transfer.
    std::lock_guard<std::mutex> lock(g_caMutex);
    return g_caFile;
}
