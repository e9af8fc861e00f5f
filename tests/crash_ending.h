// How the study reports a worker that a crash ended: AddressSanitizer
// catches the signal and exits instead.
#ifndef AMS_TESTS_CRASH_ENDING_H
#define AMS_TESTS_CRASH_ENDING_H

#if defined(__SANITIZE_ADDRESS__)
#define AMS_TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AMS_TEST_UNDER_ASAN 1
#endif
#endif

namespace ams_test {

#ifdef AMS_TEST_UNDER_ASAN
inline const char *const kCrashEnding = "exited with status 1";
#else
inline const char *const kCrashEnding = "was killed by signal 11 (Segmentation fault)";
#endif

} // namespace ams_test

#endif
