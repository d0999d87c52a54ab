// libcurl, loaded when the first transfer needs it rather than at start.
//
// Linked, libcurl and what it links (two TLS libraries, Kerberos, LDAP, RTMP,
// SSH) are loaded and relocated before the sign-in window can show, about a
// fifth of a bare window's start and 5 MB of memory. The program calls the
// functions below, which stand in for libcurl's own and forward to them once
// the library is loaded. Where it cannot be loaded every call fails as libcurl
// reports a failure (no handle, CURLE_FAILED_INIT), and the callers treat that
// as a transfer that got no answer.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>

namespace {

void* Library() {
    // Loaded once for the process, as a linked library would be; never unloaded.
    static void* const library = [] {
        void* loaded = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
        if (loaded == nullptr) {
            std::fprintf(stderr, "Tamsor: libcurl cannot be loaded (%s)\n", dlerror());
        }
        return loaded;
    }();
    return library;
}

template <typename Function>
Function* Find(const char* name) {
    void* library = Library();
    return library == nullptr ? nullptr : reinterpret_cast<Function*>(dlsym(library, name));
}

}  // namespace

extern "C" {

CURLcode curl_global_init(long flags) {
    static auto* const real = Find<decltype(curl_global_init)>("curl_global_init");
    return real != nullptr ? real(flags) : CURLE_FAILED_INIT;
}

void curl_global_cleanup(void) {
    static auto* const real = Find<decltype(curl_global_cleanup)>("curl_global_cleanup");
    if (real != nullptr) {
        real();
    }
}

CURL* curl_easy_init(void) {
    static auto* const real = Find<decltype(curl_easy_init)>("curl_easy_init");
    return real != nullptr ? real() : nullptr;
}

void curl_easy_cleanup(CURL* handle) {
    static auto* const real = Find<decltype(curl_easy_cleanup)>("curl_easy_cleanup");
    if (real != nullptr) {
        real(handle);
    }
}

CURLcode curl_easy_setopt(CURL* handle, CURLoption option, ...) {
    static auto* const real = Find<decltype(curl_easy_setopt)>("curl_easy_setopt");
    if (real == nullptr) {
        return CURLE_FAILED_INIT;
    }
    // libcurl reads its one argument by the type range the option number lies
    // in; it is passed on read the same way.
    va_list arguments;
    va_start(arguments, option);
    CURLcode result = CURLE_OK;
    if (option < CURLOPTTYPE_OBJECTPOINT) {
        result = real(handle, option, va_arg(arguments, long));
    } else if (option < CURLOPTTYPE_FUNCTIONPOINT) {
        result = real(handle, option, va_arg(arguments, void*));
    } else if (option < CURLOPTTYPE_OFF_T) {
        result = real(handle, option, va_arg(arguments, void (*)()));
    } else if (option < CURLOPTTYPE_BLOB) {
        result = real(handle, option, va_arg(arguments, curl_off_t));
    } else {
        result = real(handle, option, va_arg(arguments, void*));
    }
    va_end(arguments);
    return result;
}

CURLcode curl_easy_getinfo(CURL* handle, CURLINFO info, ...) {
    static auto* const real = Find<decltype(curl_easy_getinfo)>("curl_easy_getinfo");
    if (real == nullptr) {
        return CURLE_FAILED_INIT;
    }
    // Every item is read through a pointer.
    va_list arguments;
    va_start(arguments, info);
    const CURLcode result = real(handle, info, va_arg(arguments, void*));
    va_end(arguments);
    return result;
}

CURLcode curl_easy_perform(CURL* handle) {
    static auto* const real = Find<decltype(curl_easy_perform)>("curl_easy_perform");
    return real != nullptr ? real(handle) : CURLE_FAILED_INIT;
}

const char* curl_easy_strerror(CURLcode code) {
    static auto* const real = Find<decltype(curl_easy_strerror)>("curl_easy_strerror");
    return real != nullptr ? real(code) : "libcurl cannot be loaded";
}

curl_slist* curl_slist_append(curl_slist* list, const char* line) {
    static auto* const real = Find<decltype(curl_slist_append)>("curl_slist_append");
    return real != nullptr ? real(list, line) : nullptr;
}

void curl_slist_free_all(curl_slist* list) {
    static auto* const real = Find<decltype(curl_slist_free_all)>("curl_slist_free_all");
    if (real != nullptr) {
        real(list);
    }
}

CURLM* curl_multi_init(void) {
    static auto* const real = Find<decltype(curl_multi_init)>("curl_multi_init");
    return real != nullptr ? real() : nullptr;
}

CURLMcode curl_multi_cleanup(CURLM* multi) {
    static auto* const real = Find<decltype(curl_multi_cleanup)>("curl_multi_cleanup");
    return real != nullptr ? real(multi) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_add_handle(CURLM* multi, CURL* easy) {
    static auto* const real = Find<decltype(curl_multi_add_handle)>("curl_multi_add_handle");
    return real != nullptr ? real(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
    static auto* const real = Find<decltype(curl_multi_remove_handle)>("curl_multi_remove_handle");
    return real != nullptr ? real(multi, easy) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_perform(CURLM* multi, int* running) {
    static auto* const real = Find<decltype(curl_multi_perform)>("curl_multi_perform");
    return real != nullptr ? real(multi, running) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_poll(CURLM* multi, curl_waitfd extra[], unsigned int count, int timeoutMs,
                          int* ready) {
    static auto* const real = Find<decltype(curl_multi_poll)>("curl_multi_poll");
    return real != nullptr ? real(multi, extra, count, timeoutMs, ready) : CURLM_INTERNAL_ERROR;
}

CURLMcode curl_multi_wakeup(CURLM* multi) {
    static auto* const real = Find<decltype(curl_multi_wakeup)>("curl_multi_wakeup");
    return real != nullptr ? real(multi) : CURLM_INTERNAL_ERROR;
}

CURLMsg* curl_multi_info_read(CURLM* multi, int* queued) {
    static auto* const real = Find<decltype(curl_multi_info_read)>("curl_multi_info_read");
    return real != nullptr ? real(multi, queued) : nullptr;
}

}  // extern "C"
