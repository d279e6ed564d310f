// Formatting a 4,000-character markup paragraph wrapped into a 400-point column: the elements are made from the
// markup once, outside the timing; each iteration marks the rows dirty and formats them again, which makes and
// measures every label. The paragraph has a style change every sentence or so and one long unstyled run.
#include <benchmark/benchmark.h>

#include <string>

#include "BenchDirector.h"
#include "runtime/Director.h"
#include "scene/graph/Scene.h"
#include "widgets/RichText.h"

namespace {

using namespace talvik2d;

const char* const kFace = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

bool startDirector() { return bench::offscreenDirector(960, 640) != nullptr; }

// About 4,000 characters of text (tags not counted): styled sentences, then one long plain run.
std::string paragraph(const std::string& face) {
    const char* const words[] = {"the",   "rich", "text",   "widget", "wraps",  "runs",  "of",     "styled",
                                 "words", "into", "rows",   "inside", "its",    "width", "while",  "links",
                                 "open",  "when", "tapped", "and",    "images", "sit",   "between"};
    std::string body;
    size_t characters = 0;
    int word = 0;
    int sentence = 0;
    auto take = [&](int count) {
        std::string out;
        for (int i = 0; i < count; ++i) {
            const std::string w = words[word++ % (sizeof words / sizeof words[0])];
            out += w + " ";
            characters += w.size() + 1;
        }
        return out;
    };
    while (characters < 2000) {
        switch (sentence++ % 4) {
        case 0:
            body += "<b>" + take(6) + "</b>";
            break;
        case 1:
            body += "<font color=\"#ff8800\" size=\"18\">" + take(9) + "</font>";
            break;
        case 2:
            body += "<a href=\"https://example.test/\">" + take(3) + "</a>";
            break;
        default:
            body += "<i>" + take(12) + "</i><br/>";
            break;
        }
    }
    body += take(1);
    while (characters < 4000) body += take(1);
    return "<font face=\"" + face + "\" size=\"16\">" + body + "</font>";
}

void formatParagraph(benchmark::State& state, const std::string& face) {
    if (!startDirector()) {
        state.SkipWithError("no GL context");
        return;
    }
    const std::string markup = paragraph(face);
    ui::RichText* rich = ui::RichText::createWithXML(markup);
    if (!rich) {
        state.SkipWithError("the markup did not parse");
        return;
    }
    rich->retain();
    rich->ignoreContentAdaptWithSize(false);
    rich->setContentSize(Size(400, 2000));
    rich->formatText();
    size_t renderers = rich->getProtectedChildren().size();
    for (auto _ : state) {
        // A wrap-mode change there and back marks the rows for rebuilding without touching the elements.
        rich->setWrapMode(ui::RichText::WrapMode::BY_CHARACTER);
        rich->setWrapMode(ui::RichText::WrapMode::BY_WORD);
        rich->formatText();
        renderers = rich->getProtectedChildren().size();
        benchmark::DoNotOptimize(renderers);
    }
    state.counters["renderers"] = static_cast<double>(renderers);
    state.counters["elements"] = static_cast<double>(rich->getElements().size());
    rich->release();
}

// A TrueType file, as games ship their fonts.
void WrappedParagraphFormat(benchmark::State& state) { formatParagraph(state, kFace); }

// A system font name: each label is drawn whole by the platform, so each measurement renders its text.
void WrappedParagraphFormatSystemFont(benchmark::State& state) { formatParagraph(state, "Verdana"); }

} // namespace

BENCHMARK(WrappedParagraphFormat)->Unit(benchmark::kMillisecond);
BENCHMARK(WrappedParagraphFormatSystemFont)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
