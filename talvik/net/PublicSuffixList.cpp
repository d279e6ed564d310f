#include "net/PublicSuffixList.h"

#include <libpsl.h>

#include "device/linux/SharedLibrary.h"

namespace talvik2d {
namespace network {

namespace {

struct PublicSuffixLibrary {
    decltype(&::psl_latest) latest = nullptr;
    decltype(&::psl_builtin) builtin = nullptr;
    decltype(&::psl_is_public_suffix) isPublicSuffix = nullptr;
    const psl_ctx_t* list = nullptr; // kept for the process
};

const PublicSuffixLibrary& publicSuffixLibrary() {
    static const PublicSuffixLibrary library = [] {
        PublicSuffixLibrary table;
        void* handle = SharedLibrary::require(TALVIK_PSL_LIBRARY);
        table.latest = reinterpret_cast<decltype(table.latest)>(
            SharedLibrary::requireSymbol(handle, TALVIK_PSL_LIBRARY, "psl_latest"));
        table.builtin = reinterpret_cast<decltype(table.builtin)>(
            SharedLibrary::requireSymbol(handle, TALVIK_PSL_LIBRARY, "psl_builtin"));
        table.isPublicSuffix = reinterpret_cast<decltype(table.isPublicSuffix)>(
            SharedLibrary::requireSymbol(handle, TALVIK_PSL_LIBRARY, "psl_is_public_suffix"));
        // The newer of the system's list file and the one built into the library.
        table.list = table.latest(nullptr);
        if (!table.list) table.list = table.builtin();
        return table;
    }();
    return library;
}

} // namespace

bool isPublicSuffix(const std::string& domain) {
    const PublicSuffixLibrary& library = publicSuffixLibrary();
    // Without a list only a name of one label counts as a suffix (the list's own default rule).
    if (!library.list) return domain.find('.') == std::string::npos;
    return library.isPublicSuffix(library.list, domain.c_str()) != 0;
}

} // namespace network
} // namespace talvik2d
