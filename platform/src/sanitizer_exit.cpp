// Built into the sanitizer build only: lets its leak check at exit speak of
// our leaks alone, in any run of it, not only one that ctest starts.

// The leak check runs at exit and tells a library's own leaks from ours by
// the library each stack frame lies in. The GL driver is unloaded when the
// display closes, before then, and the frames of an unloaded library name
// none: so no library is ever unloaded here (the process ending frees them).
extern "C" int dlclose(void*) {
    return 0;
}

// The leaks the libraries keep to process exit, which we cannot free.
// LSAN_OPTIONS, when given, adds to these or overrides them.
extern "C" const char* __lsan_default_options() {
    return "suppressions=" TREADMOOR_LSAN_SUPPRESSIONS ":print_suppressions=0";
}
