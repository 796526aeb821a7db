/*
 * Gives libcurl's easy handles and string lists a unique_ptr owner, which releases each through
 * the matching curl function.
 */
#pragma once
#include <curl/curl.h>

#include <memory>

namespace orvel {

struct CurlEasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlSlistDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

}  // namespace orvel
