#pragma once

#include <curl/curl.h>

namespace talvik2d {
namespace network {

// The transfer library's functions the engine calls, each named as in the library without "curl_". The
// library is opened when a game first uses it: an empty game's start-up does not load it and what it pulls in.
#define TALVIK_CURL_FUNCTIONS(X)                                                                                       \
    X(global_init)                                                                                                     \
    X(getdate)                                                                                                         \
    X(easy_init)                                                                                                       \
    X(easy_setopt)                                                                                                     \
    X(easy_getinfo)                                                                                                    \
    X(easy_perform)                                                                                                    \
    X(easy_reset)                                                                                                      \
    X(easy_cleanup)                                                                                                    \
    X(easy_strerror)                                                                                                   \
    X(slist_append)                                                                                                    \
    X(slist_free_all)                                                                                                  \
    X(multi_init)                                                                                                      \
    X(multi_cleanup)                                                                                                   \
    X(multi_add_handle)                                                                                                \
    X(multi_remove_handle)                                                                                             \
    X(multi_timeout)                                                                                                   \
    X(multi_poll)                                                                                                      \
    X(multi_perform)                                                                                                   \
    X(multi_info_read)                                                                                                 \
    X(multi_wakeup)                                                                                                    \
    X(multi_strerror)                                                                                                  \
    X(url)                                                                                                             \
    X(url_set)                                                                                                         \
    X(url_get)                                                                                                         \
    X(url_cleanup)                                                                                                     \
    X(url_strerror)                                                                                                    \
    X(free)

struct CurlLibrary {
#define TALVIK_CURL_ENTRY(name) decltype(&::curl_##name) name = nullptr;
    TALVIK_CURL_FUNCTIONS(TALVIK_CURL_ENTRY)
#undef TALVIK_CURL_ENTRY
};

// The library, opened on the first call from any thread. Without it the process ends with a message.
const CurlLibrary& curlLibrary();

} // namespace network
} // namespace talvik2d
