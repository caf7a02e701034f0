#pragma once
// ZENTARI_PLATFORM_API marks what the platform's shared library offers to the programs and
// components: exported when the library itself is built, imported by its users. On systems whose
// shared libraries export every symbol it still documents the library's surface.
#if defined(_WIN32)
#if defined(ZENTARI_PLATFORM_BUILD)
#define ZENTARI_PLATFORM_API __declspec(dllexport)
#else
#define ZENTARI_PLATFORM_API __declspec(dllimport)
#endif
#elif defined(__GNUC__)
#define ZENTARI_PLATFORM_API __attribute__((visibility("default")))
#else
#define ZENTARI_PLATFORM_API
#endif
