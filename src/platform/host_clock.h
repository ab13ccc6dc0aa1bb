// Host clock: a monotonic nanosecond counter, the local date and time, and a
// millisecond sleep. Each goes through a replaceable routine so that tests
// can drive time themselves.
#pragma once
#include <cstdint>

struct HostLocalTime {
    int year, month, day;  // month 1-12, day 1-31
    int day_of_week;       // 0 = Sunday
    int hour, minute, second;
};

using HostNanosFn = uint64_t (*)();
using HostLocalTimeFn = HostLocalTime (*)();
using HostSleepFn = void (*)(unsigned milliseconds);

extern HostNanosFn host_nanos_fn;
extern HostLocalTimeFn host_local_time_fn;
extern HostSleepFn host_sleep_fn;

inline uint64_t host_nanos() { return host_nanos_fn(); }
inline HostLocalTime host_local_time() { return host_local_time_fn(); }
inline void host_sleep_ms(unsigned ms) { host_sleep_fn(ms); }

// Put the real clock back (after a test replaced it).
void reset_host_clock();
