#include "scripting/js-bindings/manual/ScriptBytecode.h"

#include <cstring>

#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>
#include <js/Transcoding.h>
#include <js/experimental/JSStencil.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>

#include "scripting/js-bindings/manual/JSEngineSetup.h"

namespace talvik2d {

namespace {

const unsigned char kMagic[4] = {'T', 'J', 'S', 'C'};

void putU32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
void putU64(unsigned char* p, uint64_t v) {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t getU32(const unsigned char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}
uint64_t getU64(const unsigned char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
    return v;
}

} // namespace

bool ScriptBytecode::digest(const std::string& buildId, const unsigned char* bytes, size_t size,
                            unsigned char out[kDigestSize]) {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    if (!context) return false;
    unsigned int written = 0;
    bool ok = EVP_DigestInit_ex(context, EVP_sha256(), nullptr) == 1 &&
              EVP_DigestUpdate(context, buildId.data(), buildId.size()) == 1 &&
              (size == 0 || EVP_DigestUpdate(context, bytes, size) == 1) &&
              EVP_DigestFinal_ex(context, out, &written) == 1 && written == kDigestSize;
    EVP_MD_CTX_free(context);
    return ok;
}

std::vector<unsigned char> ScriptBytecode::wrap(const unsigned char* body, size_t size) {
    std::vector<unsigned char> out(kHeaderSize + size);
    std::memcpy(out.data(), kMagic, 4);
    putU32(out.data() + 4, kFormatVersion);
    putU64(out.data() + 8, size);
    if (!digest(JSEngineSetup::buildIdText(), body, size, out.data() + 16)) return {};
    if (size) std::memcpy(out.data() + kHeaderSize, body, size);
    return out;
}

bool ScriptBytecode::unwrap(const unsigned char* data, size_t size, const unsigned char** body, size_t* bodySize) {
    if (!data || size < kHeaderSize) return false;
    if (std::memcmp(data, kMagic, 4) != 0 || getU32(data + 4) != kFormatVersion) return false;
    uint64_t length = getU64(data + 8);
    if (length == 0 || length != size - kHeaderSize) return false;
    unsigned char expected[kDigestSize];
    if (!digest(JSEngineSetup::buildIdText(), data + kHeaderSize, static_cast<size_t>(length), expected) ||
        CRYPTO_memcmp(expected, data + 16, kDigestSize) != 0)
        return false;
    *body = data + kHeaderSize;
    *bodySize = static_cast<size_t>(length);
    return true;
}

bool ScriptBytecode::encodeSource(JSContext* cx, const char* source, size_t length, const char* filename,
                                  std::vector<unsigned char>& out, Functions functions) {
    JS::CompileOptions options(cx);
    options.setFileAndLine(filename, 1);
    if (functions == Functions::Compiled) options.setForceFullParse();
    JS::SourceText<mozilla::Utf8Unit> text;
    if (!text.init(cx, source, length, JS::SourceOwnership::Borrowed)) return false;
    RefPtr<JS::Stencil> stencil = JS::CompileGlobalScriptToStencil(cx, options, text);
    if (!stencil) return false;
    JS::TranscodeBuffer buffer;
    if (JS::EncodeStencil(cx, stencil, buffer) != JS::TranscodeResult::Ok) return false;
    out = wrap(buffer.begin(), buffer.length());
    return !out.empty();
}

JSScript* ScriptBytecode::decode(JSContext* cx, const unsigned char* data, size_t size) {
    const unsigned char* body = nullptr;
    size_t bodySize = 0;
    if (!unwrap(data, size, &body, &bodySize)) return nullptr;
    if (!JS::IsTranscodingBytecodeAligned(body)) return nullptr;
    JS::DecodeOptions options;
    JS::Stencil* decoded = nullptr;
    JS::TranscodeRange range(body, bodySize);
    JS::TranscodeResult result = JS::DecodeStencil(cx, options, range, &decoded);
    RefPtr<JS::Stencil> stencil = already_AddRefed<JS::Stencil>(decoded);
    if (result != JS::TranscodeResult::Ok || !stencil) return nullptr;
    JS::InstantiateOptions instantiate;
    return JS::InstantiateGlobalStencil(cx, instantiate, stencil);
}

} // namespace talvik2d
