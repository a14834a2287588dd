#pragma once
// KORVA_ADDRESS_SANITIZER is defined in a build with AddressSanitizer (g++'s
// __SANITIZE_ADDRESS__ or clang's feature test), for the tests that cannot
// run under it: a limit on the address space, a fault signal it takes for
// itself.

#if defined(__SANITIZE_ADDRESS__)
#define KORVA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVA_ADDRESS_SANITIZER 1
#endif
#endif
