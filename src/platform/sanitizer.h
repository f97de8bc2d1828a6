// Whether the address sanitizer instruments this build: GCC names it with
// __SANITIZE_ADDRESS__, clang (the fuzzers' compiler) by a feature test.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define QL_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QL_ADDRESS_SANITIZER 1
#endif
#endif
