// Packing work onto one CPU for the server benches, as a node that hosts many matches per core
// does: which CPU, confining a thread or a process to it (or keeping one off it), and a filler
// that keeps it awake at the lowest priority, standing for the node's other matches.
//
// Why the filler: a CPU that halts between an instance's wakes runs each burst from a cold, slow
// start; on a node at density the CPU never halts. The filler is SCHED_IDLE, so it runs only
// when nothing else on its CPU wants to; its CPU is its own process's and never counted as an
// instance's.
#pragma once

#include <dirent.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace velkstra::bench {

// The CPU packed runs use: VELKSTRA_BENCH_PACK_CPU, or the last one this process may run on.
inline int pack_cpu() {
    static const int cpu = [] {
        if (const char* v = std::getenv("VELKSTRA_BENCH_PACK_CPU"); v && *v) return std::atoi(v);
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
        int last = 0;
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &set)) last = c;
        return last;
    }();
    return cpu;
}

// Confines the calling thread (pid 0) or process to one CPU.
inline bool confine_to(int cpu, pid_t pid = 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(cpu, &set);
    return sched_setaffinity(pid, sizeof set, &set) == 0;
}

// Keeps the calling thread off one CPU; threads and processes it starts afterwards inherit it.
inline bool keep_off(int cpu) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return false;
    CPU_CLR(cpu, &set);
    return CPU_COUNT(&set) > 0 && sched_setaffinity(0, sizeof set, &set) == 0;
}

// CPU seconds a process ran, all its live threads, from the scheduler's own nanoseconds; and the
// seconds its threads waited, runnable, for a CPU.
struct SchedTimes {
    double run = 0.0, wait = 0.0;
};
inline SchedTimes sched_times(pid_t pid) {
    SchedTimes out;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task/";
    DIR* tasks = opendir(dir.c_str());
    if (!tasks) return out;
    while (const dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') continue;
        std::ifstream stat(dir + task->d_name + "/schedstat");
        double run_ns = 0.0, wait_ns = 0.0;
        if (stat >> run_ns >> wait_ns) {
            out.run += run_ns / 1e9;
            out.wait += wait_ns / 1e9;
        }
    }
    closedir(tasks);
    return out;
}

// A busy loop at SCHED_IDLE confined to `cpu`, in a process of its own that dies with its parent.
class IdleFiller {
public:
    explicit IdleFiller(int cpu) {
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            confine_to(cpu);
            sched_param lowest{};
            lowest.sched_priority = 0;
            if (sched_setscheduler(0, SCHED_IDLE, &lowest) != 0) _exit(3);
            volatile unsigned long spin = 0;
            for (;;) spin = spin + 1;
        }
    }
    IdleFiller(const IdleFiller&) = delete;
    IdleFiller& operator=(const IdleFiller&) = delete;
    ~IdleFiller() { stop(); }

    bool running() const {
        if (pid_ <= 0) return false;
        int status = 0;
        return waitpid(pid_, &status, WNOHANG) == 0;
    }
    // The filler's CPU seconds so far (what it took of the CPU nothing else wanted).
    double cpu_seconds() const { return pid_ > 0 ? sched_times(pid_).run : 0.0; }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = 0;
    }

private:
    pid_t pid_ = 0;
};

}  // namespace velkstra::bench
