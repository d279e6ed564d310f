// The HTTP client's cookie store under a server that sets many cookies: 20,000 Set-Cookie values from one host,
// then the Cookie header of a request to it, and the same adds spread over 100 hosts of one site.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "net/CookieStore.h"

namespace {

using talvik2d::network::CookieStore;

std::vector<std::string> setCookieValues(int count) {
    std::vector<std::string> values;
    for (int i = 0; i < count; ++i) values.push_back("n" + std::to_string(i) + "=" + std::string(40, 'x') + "; Path=/");
    return values;
}

void CookieAddsFromOneHost(benchmark::State& state) {
    const std::vector<std::string> values = setCookieValues(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CookieStore store;
        for (const std::string& value : values) store.addFromSetCookie(value, "http://flood.example.com/");
        benchmark::DoNotOptimize(store.cookieHeaderForUrl("http://flood.example.com/page"));
    }
}
BENCHMARK(CookieAddsFromOneHost)->Arg(20000)->Unit(benchmark::kMillisecond);

void CookieAddsFromManyHosts(benchmark::State& state) {
    const std::vector<std::string> values = setCookieValues(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CookieStore store;
        for (size_t i = 0; i < values.size(); ++i)
            store.addFromSetCookie(values[i], "http://h" + std::to_string(i % 100) + ".example.com/");
        benchmark::DoNotOptimize(store.cookieHeaderForUrl("http://h7.example.com/page"));
    }
}
BENCHMARK(CookieAddsFromManyHosts)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
