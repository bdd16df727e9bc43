#pragma once

// Whether this binary is built with a sanitizer, for the tests whose expectations differ under
// one: NOLK_ADDRESS_SANITIZER and NOLK_THREAD_SANITIZER are 1 or 0. GCC says so with macros of its
// own, clang through __has_feature.

#if defined(__SANITIZE_ADDRESS__)
#define NOLK_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NOLK_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef NOLK_ADDRESS_SANITIZER
#define NOLK_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__)
#define NOLK_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define NOLK_THREAD_SANITIZER 1
#endif
#endif
#ifndef NOLK_THREAD_SANITIZER
#define NOLK_THREAD_SANITIZER 0
#endif
