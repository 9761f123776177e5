// Whether this build has AddressSanitizer: GCC says so by a macro, clang by __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define KAVOR_ADDRESS_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KAVOR_ADDRESS_SANITIZED 1
#endif
#endif
