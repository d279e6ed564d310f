// talvik-jsc: compiles a game's scripts into the ".jsc" form the engine loads before the source.
// Built with the engine's own script library: a ".jsc" is only good for the library build that made it.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scripting/js-bindings/manual/host/JSEngineSetup.h"
#include "scripting/js-bindings/manual/host/ScriptBytecode.h"
#include "scripting/js-bindings/manual/host/ScriptErrorReport.h"

namespace fs = std::filesystem;
using namespace talvik2d;

namespace {

void usage() {
    std::fprintf(stderr, "usage: talvik-jsc [-r ROOT] [-o OUTDIR] [-l] PATH...\n"
                         "  Compiles each .js file (folders are walked) to a .jsc beside it, or under OUTDIR.\n"
                         "  Every inner function is compiled too and the file is deflated: it loads and first\n"
                         "  runs several times faster than the source, at about its size on disk.\n"
                         "  -r ROOT    paths are relative to ROOT, and scripts are named by that relative path\n"
                         "  -o OUTDIR  write the .jsc files under OUTDIR, mirroring the relative paths\n"
                         "  -l         leave inner functions to be compiled on their first call: smaller files,\n"
                         "             slower first calls\n"
                         "  -c         compile every inner function (the default; kept for older build scripts)\n");
}

bool readFile(const fs::path& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool writeFile(const fs::path& path, const std::vector<unsigned char>& bytes) {
    std::error_code ec;
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// name: the script's name as the engine will know it (relative to the root).
bool compileOne(JSContext* cx, const fs::path& root, const fs::path& name, const fs::path& outDir,
                ScriptBytecode::Functions functions) {
    fs::path source = root / name;
    std::string text;
    if (!readFile(source, text)) {
        std::fprintf(stderr, "talvik-jsc: cannot read %s\n", source.c_str());
        return false;
    }
    std::vector<unsigned char> compiled;
    std::string scriptName = name.generic_string();
    if (!ScriptBytecode::encodeSource(cx, text.data(), text.size(), scriptName.c_str(), compiled, functions)) {
        if (!jsb_report_pending_exception(cx)) std::fprintf(stderr, "talvik-jsc: cannot encode %s\n", source.c_str());
        return false;
    }
    fs::path target = (outDir.empty() ? root : outDir) / name;
    target.replace_extension(".jsc");
    if (!writeFile(target, compiled)) {
        std::fprintf(stderr, "talvik-jsc: cannot write %s\n", target.c_str());
        return false;
    }
    std::printf("%s -> %s\n", source.c_str(), target.c_str());
    return true;
}

} // namespace

int main(int argc, char** argv) {
    fs::path root = ".";
    fs::path outDir;
    std::vector<fs::path> inputs;
    ScriptBytecode::Functions functions = ScriptBytecode::Functions::Compiled;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "-c") || !std::strcmp(argv[i], "-l")) {
            functions = argv[i][1] == 'c' ? ScriptBytecode::Functions::Compiled : ScriptBytecode::Functions::Lazy;
        } else if (!std::strcmp(argv[i], "-r") || !std::strcmp(argv[i], "-o")) {
            if (i + 1 >= argc || !*argv[i + 1]) {
                std::fprintf(stderr, "talvik-jsc: %s wants a folder\n", argv[i]);
                usage();
                return 2;
            }
            (argv[i][1] == 'r' ? root : outDir) = argv[i + 1];
            ++i;
        } else if (argv[i][0] == '-') {
            std::fprintf(stderr, "talvik-jsc: no such option: '%s'\n", argv[i]);
            usage();
            return 2;
        } else {
            inputs.emplace_back(argv[i]);
        }
    }
    if (inputs.empty()) {
        std::fprintf(stderr, "talvik-jsc: no path to compile given\n");
        usage();
        return 2;
    }

    std::vector<fs::path> names;
    for (fs::path input : inputs) {
        std::error_code ec;
        // A path given from the working folder ("-r game game/src") names the same file as one given from the
        // root, as long as it lies inside the root.
        if (!fs::exists(root / input, ec) && fs::exists(input, ec)) {
            const fs::path inside = fs::relative(input, root, ec);
            if (!ec && !inside.empty() && *inside.begin() != "..") input = inside;
        }
        fs::path full = root / input;
        if (fs::is_directory(full, ec)) {
            for (auto it = fs::recursive_directory_iterator(full, ec); !ec && it != fs::recursive_directory_iterator();
                 it.increment(ec)) {
                if (it->is_regular_file() && it->path().extension() == ".js")
                    names.push_back(fs::relative(it->path(), root, ec));
            }
        } else {
            names.push_back(input);
        }
    }

    if (!JSEngineSetup::initProcess()) {
        std::fprintf(stderr, "talvik-jsc: the script engine cannot start\n");
        return 1;
    }
    JSContext* cx = JSEngineSetup::createContext();
    if (!cx) {
        std::fprintf(stderr, "talvik-jsc: the script engine cannot start\n");
        return 1;
    }
    int failures = 0;
    {
        JS::RootedObject global(cx, JSEngineSetup::newGlobalObject(cx, false));
        if (!global) {
            std::fprintf(stderr, "talvik-jsc: the script engine cannot start\n");
            failures = 1;
        } else {
            JSAutoRealm realm(cx, global);
            for (const fs::path& name : names) {
                if (!compileOne(cx, root, name, outDir, functions)) ++failures;
            }
        }
    }
    JS_DestroyContext(cx);
    JSEngineSetup::shutDownProcess();
    return failures ? 1 : 0;
}
