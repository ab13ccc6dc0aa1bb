/*
 * Implements the time calls with POSIX functions and points the three hooks at them from start-up.
 */
#include "platform/host_clock.h"

#include <time.h>

static uint64_t real_nanos() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000000u + uint64_t(ts.tv_nsec);
}

static HostLocalTime real_local_time() {
    time_t now = time(nullptr);
    tm t{};
    localtime_r(&now, &t);
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_wday, t.tm_hour, t.tm_min, t.tm_sec};
}

static void real_sleep(unsigned ms) {
    timespec ts{time_t(ms / 1000), long(ms % 1000) * 1000000L};
    // A signal cuts nanosleep short and leaves the unslept time in ts, so the next turn sleeps
    // just the rest.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

HostNanosFn host_nanos_fn = real_nanos;
HostLocalTimeFn host_local_time_fn = real_local_time;
HostSleepFn host_sleep_fn = real_sleep;

void reset_host_clock() {
    host_nanos_fn = real_nanos;
    host_local_time_fn = real_local_time;
    host_sleep_fn = real_sleep;
}
