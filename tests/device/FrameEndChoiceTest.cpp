#include <gtest/gtest.h>

#include <sched.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "device/linux/FrameEndChoice.h"

using talvik2d::FrameEndChoice;

namespace {

// LP_NUM_THREADS set (or unset) for a scope.
class DriverThreads {
public:
    explicit DriverThreads(const char* value) {
        if (const char* was = std::getenv("LP_NUM_THREADS")) _was = was;
        if (value)
            ::setenv("LP_NUM_THREADS", value, 1);
        else
            ::unsetenv("LP_NUM_THREADS");
    }
    ~DriverThreads() {
        if (_was)
            ::setenv("LP_NUM_THREADS", _was->c_str(), 1);
        else
            ::unsetenv("LP_NUM_THREADS");
    }

private:
    std::optional<std::string> _was;
};

} // namespace

// Only the software rasterizer on two cores, with a thread of its own on each, waits for each frame at once: with a
// core left for the game's thread, or on more cores, the frame is handed over while the next is made.
TEST(FrameEndChoiceTest, TwoCoresEachWithADriverThreadWaitForTheFrameAtOnce) {
    const std::string soft = "llvmpipe (LLVM 15.0.6, 256 bits)";
    struct Case {
        const char* name;
        std::string renderer;
        int cores;
        int threads;
        bool atOnce;
    } cases[] = {
        {"two cores, the driver's own count", soft, 2, -1, true},
        {"two cores, two threads told", soft, 2, 2, true},
        {"two cores, four threads told", soft, 2, 4, true},
        {"two cores, one thread told: a core for the game", soft, 2, 1, false},
        {"two cores, drawn on the flushing thread", soft, 2, 0, false},
        {"one core: drawn on the flushing thread", soft, 1, -1, false},
        {"three cores", soft, 3, -1, false},
        {"fifteen cores", soft, 15, -1, false},
        {"a GPU on two cores", "Mesa Intel(R) UHD Graphics 620 (KBL GT2)", 2, -1, false},
    };
    for (const Case& c : cases) EXPECT_EQ(FrameEndChoice::waitAtOnce(c.renderer, c.cores, c.threads), c.atOnce) << c.name;

    // This process's own cores (the calling thread's) and the rasterizer's setting.
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 3) GTEST_SKIP() << "fewer than three cores to choose two of";
    cpu_set_t two;
    CPU_ZERO(&two);
    for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu)
        if (CPU_ISSET(cpu, &all)) CPU_SET(cpu, &two), ++taken;
    {
        DriverThreads unset(nullptr);
        EXPECT_FALSE(FrameEndChoice::waitAtOnceHere(soft)) << "all of this machine's cores";
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof two, &two), 0);
    struct Told {
        const char* value;
        bool atOnce;
    } told[] = {{nullptr, true}, {"2", true}, {"1", false}, {"0", false}, {"many", true}};
    for (const Told& t : told) {
        DriverThreads setting(t.value);
        EXPECT_EQ(FrameEndChoice::waitAtOnceHere(soft), t.atOnce) << (t.value ? t.value : "unset");
    }
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
}
