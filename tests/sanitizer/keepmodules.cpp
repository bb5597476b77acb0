// Preloaded into every process of the sanitizer tests (scripts/sanitizer-folder.sh): libraries stay
// mapped until the process ends. LeakSanitizer finds what is still referenced by scanning the
// loaded libraries' data at exit; a buffer that an unloaded library still held (Mesa's driver,
// unloaded when Qt's Wayland plugin ends EGL) would be reported as a leak from "<unknown module>",
// though nothing lost it.
extern "C" __attribute__((visibility("default"))) int dlclose(void *)
{
    return 0;
}
