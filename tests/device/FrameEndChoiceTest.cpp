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

// Where the cores' rule would wait at once, the frames' own work and drawing decide: frames that work more than
// they draw are handed over, frames that mostly draw are waited for at once, frames between the two are timed
// both ways and end the faster way, and frames handed over are measured again every so often, so a game that
// changes its load changes its way.
TEST(FrameEndChoiceTest, TheFramesOwnWorkAndDrawingChooseTheirEnd) {
    using talvik2d::FrameEndAdapter;
    // Frames of that work and wait (ms) until the adapter has taken kSamples of them: the way it then chose.
    const auto after = [](FrameEndAdapter& adapter, double work, double wait) {
        for (int i = 0; i < FrameEndAdapter::kSamples; ++i)
            adapter.frameEnded(work / 1e3, adapter.waitAtOnce() ? wait / 1e3 : 0.0);
        return adapter.waitAtOnce();
    };
    struct Case {
        const char* name;
        double work, wait;
        // A frame's period handed over (ms), as a trial would time it.
        double handedOver;
        bool atOnce;
    };
    const Case cases[] = {
        {"mostly drawing", 0.2, 0.64, 1.3, true},
        {"work and drawing level, the drawing queued on one core", 0.6, 0.6, 1.6, true},
        {"just under the margin, handed over hardly faster", 0.74, 0.6, 1.3, true},
        {"other programs on the cores: the drawing waited for grows", 2.0, 1.86, 1.99, false},
        {"script work past the drawing", 0.95, 0.6, 1.2, false},
        {"no drawing to wait for", 2.0, 0.0, 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FrameEndAdapter adapter(true);
        EXPECT_TRUE(adapter.waitAtOnce());
        // Long enough for a trial and the way it chose, short of a probe.
        for (int i = 0; i < 4 * FrameEndAdapter::kSamples; ++i) {
            const bool atOnce = adapter.waitAtOnce();
            adapter.frameEnded((atOnce ? c.work : c.handedOver) / 1e3, atOnce ? c.wait / 1e3 : 0.0);
        }
        EXPECT_EQ(adapter.waitAtOnce(), c.atOnce);
        EXPECT_EQ(adapter.framesWaitedAtOnce() + adapter.framesHandedOver(), 4 * FrameEndAdapter::kSamples);
        if (c.atOnce)
            EXPECT_LE(adapter.framesHandedOver(), FrameEndAdapter::kSamples + 1) << "more than one trial";
        else
            EXPECT_GE(adapter.framesHandedOver(), 2 * FrameEndAdapter::kSamples);
    }

    // A trial that found frames handed over slower is not tried again until the frames waited for at once
    // stand for as long as frames handed over do before a probe.
    {
        FrameEndAdapter adapter(true);
        long handed = 0;
        for (int i = 0; i < 3 * FrameEndAdapter::kProbeEvery; ++i) {
            const bool atOnce = adapter.waitAtOnce();
            handed += !atOnce;
            adapter.frameEnded((atOnce ? 0.6 : 1.6) / 1e3, atOnce ? 0.6e-3 : 0.0);
        }
        EXPECT_TRUE(adapter.waitAtOnce());
        EXPECT_EQ(adapter.framesHandedOver(), handed);
        EXPECT_GT(handed, 0) << "never timed handed over";
        EXPECT_LE(handed, 3 * (FrameEndAdapter::kSamples + 1)) << "tried too often";
    }

    // Handed over, a probe comes after kProbeEvery frames; its first frame (which still waited for the one before
    // it) is not counted, and the load the probe finds decides.
    FrameEndAdapter adapter(true);
    ASSERT_FALSE(after(adapter, 1.0, 0.5));
    for (int i = 0; i < FrameEndAdapter::kProbeEvery - 1; ++i) adapter.frameEnded(0.2e-3, 0);
    EXPECT_FALSE(adapter.waitAtOnce());
    adapter.frameEnded(0.2e-3, 0);
    ASSERT_TRUE(adapter.waitAtOnce()) << "no probe";
    adapter.frameEnded(5e-3, 0.5e-3); // the first frame of the probe, long for the frame before
    EXPECT_TRUE(after(adapter, 0.2, 0.6)) << "the game now mostly draws";
    EXPECT_FALSE(after(adapter, 1.5, 0.6)) << "and now works again";

    // Not where the cores' rule waits, or told one way: never measured.
    const struct {
        FrameEndAdapter adapter;
        bool atOnce;
    } fixedWays[] = {{FrameEndAdapter(false), false}, {FrameEndAdapter::fixed(true), true},
                     {FrameEndAdapter::fixed(false), false}};
    for (auto way : fixedWays) {
        EXPECT_EQ(after(way.adapter, 5.0, 0.1), way.atOnce);
        EXPECT_EQ(way.adapter.framesWaitedAtOnce(), way.atOnce ? FrameEndAdapter::kSamples : 0);
        EXPECT_EQ(way.adapter.framesHandedOver(), way.atOnce ? 0 : FrameEndAdapter::kSamples);
        EXPECT_EQ(after(way.adapter, 0.1, 5.0), way.atOnce);
        for (int i = 0; i < 2 * FrameEndAdapter::kProbeEvery; ++i) way.adapter.frameEnded(0.1e-3, 0);
        EXPECT_EQ(way.adapter.waitAtOnce(), way.atOnce);
    }
}
