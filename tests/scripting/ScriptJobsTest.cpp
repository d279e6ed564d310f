// The script host's jobs: promise reactions and async functions' continuations run at the end of each outermost
// call into scripts, in the language's order; rejections no handler took are told of once; the watch on long
// calls ends a chain of jobs that queues itself.
#include "ScriptTestFixture.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "runtime/CallWatchdog.h"
#include "scripting/js-bindings/manual/host/ScriptInterrupt.h"
#include "scripting/js-bindings/manual/host/ScriptJobs.h"

using namespace talvik2d;
using scripttest::ScriptTest;

namespace {

class ScriptJobsTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        startHost();
        ASSERT_EQ(evalToString("var out = []; 'ready'"), "ready");
    }
    // Runs a script file (its own outermost call) and gives what it logged.
    std::string play(const std::string& name, const std::string& text) {
        writeFile(name, text);
        return captureLog([&] { core()->runScript(name.c_str()); });
    }
    // Calls a function of the global as the engine calls a callback.
    void callBack(const char* name) {
        JS::RootedValue owner(cx(), JS::ObjectValue(*global()));
        core()->callOwnerFunction(owner, name, JS::HandleValueArray::empty());
    }
};

// A watch that ends a call past `limit` seconds and keeps what it told of in `events`.
std::unique_ptr<CallWatchdog> watchCalls(double limit, double checkEvery, std::vector<CallWatchdog::Event>& events) {
    CallWatchdog::Settings settings;
    settings.warnAfter = 0;
    settings.limit = limit;
    settings.checkEvery = checkEvery;
    CallWatchdog::Hooks hooks;
    hooks.requestInterrupt = &jsb_request_interrupt;
    hooks.report = [&events](const CallWatchdog::Event& event) { events.push_back(event); };
    return std::make_unique<CallWatchdog>(settings, hooks);
}

size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
    return count;
}

// Each form runs to its end within the call that started it, with the language's results and order.
TEST_F(ScriptJobsTest, PromiseAsyncAndGeneratorFormsRunToTheirEnd) {
    struct Case {
        const char* form;
        const char* script;
        const char* out;
    } cases[] = {
        {"a reaction", "Promise.resolve(1).then(function (v) { out.push('then ' + v); }); out.push('sync')",
         "sync,then 1"},
        {"the order of jobs",
         "Promise.resolve().then(function () { out.push('a'); }).then(function () { out.push('c'); });"
         "Promise.resolve().then(function () { out.push('b'); })",
         "a,b,c"},
        {"await", "async function f() { out.push('f1'); await 0; out.push('f2'); } f(); out.push('caller')",
         "f1,caller,f2"},
        {"an awaited async function",
         "async function inner() { await null; return 7; }"
         "(async function () { out.push('got ' + (await inner())); })()",
         "got 7"},
        {"Promise.all", "Promise.all([1, Promise.resolve(2)]).then(function (v) { out.push(v.join('+')); })", "1+2"},
        {"Promise.allSettled",
         "Promise.allSettled([Promise.reject(1), 2]).then(function (r) {"
         " out.push(r.map(function (x) { return x.status; }).join('/')); })",
         "rejected/fulfilled"},
        {"Promise.race and any",
         "Promise.race([new Promise(function () {}), Promise.resolve('r')]).then(function (v) { out.push(v); });"
         "Promise.any([Promise.reject(1), Promise.resolve('y')]).then(function (v) { out.push(v); })",
         "r,y"},
        {"a pending promise resolved later",
         "var settle; var p = new Promise(function (r) { settle = r; });"
         "p.then(function (v) { out.push(v); }); out.push('pending'); settle('late')",
         "pending,late"},
        {"a thenable",
         "Promise.resolve({ then: function (r) { r(5); } }).then(function (v) { out.push('thenable ' + v); })",
         "thenable 5"},
        {"catch and finally",
         "Promise.reject(new Error('x')).catch(function (e) { out.push(e.message); })"
         ".finally(function () { out.push('fin'); })",
         "x,fin"},
        {"try and catch around await",
         "(async function () { try { await Promise.reject(new Error('no')); } catch (e) { out.push('caught ' +"
         " e.message); } })()",
         "caught no"},
        {"a generator", "function* g() { yield 1; yield 2; } out.push(Array.from(g()).join())", "1,2"},
        {"an async generator",
         "async function* g() { yield 1; await null; yield 2; }"
         "(async function () { for await (var v of g()) out.push(v); out.push('done'); })()",
         "1,2,done"},
        {"an async generator's next()",
         "async function* g() { yield 'n'; } g().next().then(function (r) { out.push(r.value + r.done); })", "nfalse"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(evalToString("out = []; 0"), "0");
        std::string log = captureLog([&] { EXPECT_NE(evalToString(c.script), "<failed>") << c.form; });
        EXPECT_EQ(evalToString("out.join()"), c.out) << c.form;
        EXPECT_EQ(log, "") << c.form;
        EXPECT_EQ(ScriptJobs::queued(), 0u) << c.form;
    }
}

// A job queued by one callback runs before the engine's next callback; one queued in a nested call waits for
// the outermost call's end.
TEST_F(ScriptJobsTest, JobsRunAtTheEndOfTheOutermostCall) {
    ASSERT_EQ(evalToString("function first() { out.push('first'); Promise.resolve().then(function () {"
                           " out.push('job'); }); }"
                           "function second() { out.push('second'); } 0"),
              "0");
    callBack("first");
    callBack("second");
    EXPECT_EQ(evalToString("out.join()"), "first,job,second");

    ASSERT_EQ(evalToString("out = []; 0"), "0");
    {
        CallWatchdog::Call outer;
        callBack("first");
        EXPECT_EQ(ScriptJobs::queued(), 1u);
        callBack("second");
    }
    EXPECT_EQ(ScriptJobs::queued(), 0u);
    EXPECT_EQ(evalToString("out.join()"), "first,second,job");
}

// A job that fails is told of like any uncaught error, and the next job runs.
TEST_F(ScriptJobsTest, AFailingJobIsReportedAndTheNextRuns) {
    const std::string log = play("fails.js", "Promise.resolve().then(function () {\n"
                                             "  throw new TypeError('the job fails');\n"
                                             "});\n"
                                             "Promise.resolve().then(function () { out.push('next'); });\n");
    EXPECT_EQ(evalToString("out.join()"), "next");
    EXPECT_EQ(occurrences(log, path("fails.js") + ":2:Uncaught (in promise) TypeError: the job fails\n"), 1u) << log;
}

// A rejection no handler took by the end of the checkpoint is told of once, with its reason and an error's
// stack; one whose handler comes within the same checkpoint is not.
TEST_F(ScriptJobsTest, UnhandledRejectionsAreToldOfOnce) {
    std::string log = play("lost.js", "function lose() {\n"
                                      "  return Promise.reject(new Error('lost'));\n"
                                      "}\n"
                                      "lose();\n");
    EXPECT_EQ(log, path("lost.js") +
                       ":2:Uncaught (in promise) Error: lost\n"
                       "    at lose (" +
                       path("lost.js") +
                       ":2)\n"
                       "    at " +
                       path("lost.js") + ":4\n");
    // Told once: the next checkpoint says nothing of it.
    EXPECT_EQ(captureLog([&] { evalToString("1"); }), "");

    log = play("value.js", "Promise.reject(42);\n");
    EXPECT_EQ(occurrences(log, "Uncaught (in promise) 42\n"), 1u) << log;

    log = play("async.js", "(async function () { await null; throw new RangeError('in async'); })();\n");
    EXPECT_EQ(occurrences(log, "Uncaught (in promise) RangeError: in async"), 1u) << log;

    log = play("handled.js", "var p = Promise.reject(new Error('handled in time'));\n"
                             "Promise.resolve().then(function () {\n"
                             "  p.catch(function (e) { out.push(e.message); });\n"
                             "});\n");
    EXPECT_EQ(log, "");
    EXPECT_EQ(evalToString("out.join()"), "handled in time");
}

// An error thrown after an `await` keeps the lines that led to the wait: the script engine keeps each wait's
// stack (its async stacks, which the host leaves on although every promise then costs two stack captures), in
// the error's `stack` and in the host's report of a rejection no handler took.
TEST_F(ScriptJobsTest, AnErrorsStackThroughAwaitKeepsItsCallersLines) {
    struct Case {
        const char* form;
        const char* file;
        const char* script;
        std::vector<std::string> lines; // each "name@LINE" of the stack, innermost first
    } cases[] = {
        {"awaits nested in a plain call",
         "nested.js",
         "async function inner() {\n"
         "  await null;\n"
         "  throw new Error('late');\n"
         "}\n"
         "async function outer() {\n"
         "  await inner();\n"
         "}\n"
         "function start() {\n"
         "  outer().catch(function (e) { out.push(e.stack); });\n"
         "}\n"
         "start();\n",
         {"inner@3", "async*outer@6", "start@9", "@11"}},
        {"a wait for a later promise",
         "later.js",
         "var settle;\n"
         "async function wait() {\n"
         "  await new Promise(function (r) { settle = r; });\n"
         "  throw new Error('after');\n"
         "}\n"
         "function begin() { wait().catch(function (e) { out.push(e.stack); }); }\n"
         "begin();\n"
         "settle();\n",
         {"wait@4", "async*begin@6", "@7"}},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(evalToString("out = []; 0"), "0");
        EXPECT_EQ(play(c.file, c.script), "") << c.form;
        const std::string stack = evalToString("out.join()");
        std::string expected;
        for (const std::string& line : c.lines) {
            const size_t at = line.find('@');
            expected += line.substr(0, at + 1) + path(c.file) + ":" + line.substr(at + 1) + ":";
        }
        std::string found; // the stack's frames without their columns
        for (size_t begin = 0, end; (end = stack.find('\n', begin)) != std::string::npos; begin = end + 1) {
            const std::string frame = stack.substr(begin, end - begin);
            found += frame.substr(0, frame.rfind(':') + 1);
        }
        EXPECT_EQ(found, expected) << c.form << "\n" << stack;
    }

    // The report of a rejection no handler took names the calls that led to the wait too.
    const std::string log = play("told.js", "async function fail() {\n"
                                            "  await 0;\n"
                                            "  throw new Error('told');\n"
                                            "}\n"
                                            "function caller() {\n"
                                            "  fail();\n"
                                            "}\n"
                                            "caller();\n");
    EXPECT_EQ(log, path("told.js") + ":3:Uncaught (in promise) Error: told\n    at fail (" + path("told.js") +
                       ":3)\n    at caller (" + path("told.js") + ":6)\n    at " + path("told.js") + ":8\n");
}

// Many rejections in one call, handled or not, cost each the same: the loop ends well inside a bound that
// tracking them by a search of the list passes (10^5 rejections and 8 x 10^4 handlers took about a minute so).
// One checkpoint tells of the first 100 in full, in the order they were rejected, and counts the rest in a line.
TEST_F(ScriptJobsTest, ManyRejectionsAreTrackedInConstantTimeAndToldOfUpToABound) {
    struct Case {
        const char* name;
        const char* script;
        const char* first;   // the first line told
        const char* last;    // the 100th line told
        const char* counted; // the count line, "" for none
        const char* place;   // of the rejections told
    } cases[] = {
        {"10^5 left unhandled, 8 x 10^4 more handled after them",
         "for (var i = 0; i < 100000; i++) Promise.reject(i);\n"
         "var later = [];\n"
         "for (var i = 0; i < 80000; i++) later.push(Promise.reject(-1));\n"
         "for (var i = 0; i < 80000; i++) later[i].catch(function () {});\n",
         "Uncaught (in promise) 0\n", "Uncaught (in promise) 99\n",
         "Uncaught (in promise): 99900 more promises were rejected with no handler (the first 100 are above)\n", ":1:"},
        {"every other one handled",
         "var ps = [];\n"
         "for (var i = 0; i < 1000; i++) ps.push(Promise.reject(i));\n"
         "for (var i = 0; i < 1000; i += 2) ps[i].catch(function () {});\n",
         "Uncaught (in promise) 1\n", "Uncaught (in promise) 199\n",
         "Uncaught (in promise): 400 more promises were rejected with no handler (the first 100 are above)\n", ":2:"},
        {"100 told in full and no count", "for (var i = 0; i < 100; i++) Promise.reject(i);\n",
         "Uncaught (in promise) 0\n", "Uncaught (in promise) 99\n", "", ":1:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CallWatchdog::Event> events;
        auto watch = watchCalls(15, 0.1, events);
        // A file of its own each: the host keeps what it compiled by the file's name.
        const std::string file = "many" + std::to_string(&c - cases) + ".js";
        const std::string log = play(file, c.script);
        EXPECT_EQ(watch->outcome(), CallWatchdog::Outcome::NONE);
        EXPECT_TRUE(events.empty());
        watch.reset();
        std::vector<std::string> lines;
        for (size_t at = 0, next; at < log.size(); at = next + 1) {
            next = log.find('\n', at);
            if (next == std::string::npos) next = log.size();
            lines.push_back(log.substr(at, next - at + 1));
        }
        const size_t told = *c.counted ? 101 : 100;
        ASSERT_EQ(lines.size(), told) << log.substr(0, 2000);
        EXPECT_EQ(lines[0], path(file) + c.place + c.first);
        EXPECT_EQ(lines[99], path(file) + c.place + c.last);
        if (*c.counted) {
            EXPECT_EQ(lines[100], c.counted);
        }
        // Told once.
        EXPECT_EQ(captureLog([&] { evalToString("1"); }), "");
    }
}

// A chain of jobs that queues itself is a call that never returns: the watch's bound ends it with its stack,
// and no job is left to run.
TEST_F(ScriptJobsTest, ASelfQueueingChainIsEndedByTheBound) {
    std::vector<CallWatchdog::Event> events;
    auto watch = watchCalls(0.3, 0.02, events);
    const auto start = std::chrono::steady_clock::now();
    play("chain.js", "var rounds = 0;\n"
                     "function again() { rounds++; Promise.resolve().then(again); }\n"
                     "again();\n");
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].kind, CallWatchdog::Event::Kind::LIMIT);
    EXPECT_NE(events[0].stack.find("at again (" + path("chain.js") + ":2)"), std::string::npos) << events[0].stack;
    EXPECT_EQ(watch->outcome(), CallWatchdog::Outcome::LIMIT);
    EXPECT_LT(took, 20.0);
    EXPECT_EQ(ScriptJobs::queued(), 0u);
    watch.reset();
    EXPECT_GT(evalToInt("rounds"), 1);
}

// The game's end lets what is queued go unrun.
TEST_F(ScriptJobsTest, TheGamesEndDropsQueuedJobs) {
    ASSERT_EQ(evalToString("function first() { Promise.resolve().then(function () { out.push('job'); }); } 0"), "0");
    CallWatchdog::Call outer;
    callBack("first");
    EXPECT_EQ(ScriptJobs::queued(), 1u);
    core()->cleanup();
    core()->resetRegistrations(); // as a restart does
    EXPECT_EQ(ScriptJobs::queued(), 0u);
}

} // namespace
