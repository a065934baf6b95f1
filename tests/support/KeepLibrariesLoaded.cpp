// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into every program of the sanitizer test runs: dlclose() leaves the library mapped.
// LeakSanitizer looks for leaks at exit, after Qt has unloaded its plugins and what they pulled
// in; the memory still held by the globals of a library that is gone then counts as leaked, and
// its stack can only say "<unknown module>", which no suppression can name. Mesa's software GL
// driver, loaded and unloaded by Qt's Wayland plugin, is one such library.

extern "C" int dlclose(void *handle)
{
    static_cast<void>(handle);
    return 0;
}
