// Defaults for the sanitized build (preset "asan"); the environment can still override them.
#if defined(__SANITIZE_ADDRESS__)
extern "C" {

// Pages too large to allocate come back as null images, as they do outside the sanitizer.
const char* __asan_default_options()
{
    return "allocator_may_return_null=1:detect_leaks=1";
}

// Caches that fontconfig, FreeType and Qt's font database keep for the life of the process.
const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\nleak:libfreetype\nleak:QFontDatabase\nleak:QFontEngine\nleak:libglib\n";
}

} // extern "C"
#endif
