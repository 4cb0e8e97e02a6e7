// Linked into every test program: the same locale, time zone and window platform for every
// test, whatever the machine or the shell that runs them.
#include <cstdlib>
#include <ctime>

namespace {

const bool kPinned = [] {
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("TZ", "Asia/Tokyo", 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0); // a test may ask for a real display
    unsetenv("KALVORA_HOME");                  // each test names its own program folder
    tzset();
    return true;
}();

} // namespace
