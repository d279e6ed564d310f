// The ".jsc" compiled-script form: the runtime the generated bindings call, not a binding of its own: no table form
// describes it.
#include "scripting/js-bindings/manual/host/ScriptBytecode.h"

#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include <js/CompilationAndEvaluation.h>
#include <js/SourceText.h>
#include <js/Transcoding.h>
#include <js/experimental/JSStencil.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <zlib.h>

#include "scripting/js-bindings/manual/host/JSEngineSetup.h"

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

namespace {

// One deflate call over the whole encoding: the compile tool's time, not the player's.
bool deflateAll(const unsigned char* in, size_t size, std::vector<unsigned char>& out) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        return false;
    out.resize(deflateBound(&stream, static_cast<uLong>(size)));
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    bool ok = deflate(&stream, Z_FINISH) == Z_STREAM_END;
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return ok;
}

// The stream must fill the buffer exactly and end with the stored bytes: one pass, no growing.
bool inflateExactly(const unsigned char* in, size_t size, unsigned char* out, size_t outSize) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) return false;
    stream.next_in = const_cast<Bytef*>(in);
    stream.avail_in = static_cast<uInt>(size);
    stream.next_out = out;
    stream.avail_out = static_cast<uInt>(outSize);
    bool ok = inflate(&stream, Z_FINISH) == Z_STREAM_END && stream.avail_out == 0 && stream.avail_in == 0;
    inflateEnd(&stream);
    return ok;
}

// Deflate's densest code is two bits for a 258-byte match.
constexpr uint64_t kMaxDeflateRatio = 1032;

} // namespace

std::vector<unsigned char> ScriptBytecode::wrap(const unsigned char* body, size_t size) {
    std::vector<unsigned char> stored;
    if (size == 0 || size > kMaxInflatedSize || !deflateAll(body, size, stored)) return {};
    std::vector<unsigned char> out(kHeaderSize + stored.size());
    std::memcpy(out.data(), kMagic, 4);
    putU32(out.data() + 4, kFormatVersion);
    putU64(out.data() + 8, stored.size());
    putU64(out.data() + 16, size);
    if (!digest(JSEngineSetup::buildIdText(), stored.data(), stored.size(), out.data() + 24)) return {};
    std::memcpy(out.data() + kHeaderSize, stored.data(), stored.size());
    return out;
}

std::vector<unsigned char> ScriptBytecode::wrapStored(const unsigned char* body, size_t size) {
    std::vector<unsigned char> out(kStoredHeaderSize + size);
    std::memcpy(out.data(), kMagic, 4);
    putU32(out.data() + 4, kStoredFormatVersion);
    putU64(out.data() + 8, size);
    if (!digest(JSEngineSetup::buildIdText(), body, size, out.data() + 16)) return {};
    if (size) std::memcpy(out.data() + kStoredHeaderSize, body, size);
    return out;
}

bool ScriptBytecode::open(const unsigned char* data, size_t size, Encoding& out) {
    if (!data || size < kStoredHeaderSize || std::memcmp(data, kMagic, 4) != 0) return false;
    const uint32_t version = getU32(data + 4);
    const bool deflated = version == kFormatVersion;
    if (!deflated && version != kStoredFormatVersion) return false;
    const size_t header = deflated ? kHeaderSize : kStoredHeaderSize;
    if (size < header) return false;
    const uint64_t length = getU64(data + 8);
    if (length == 0 || length != size - header) return false;
    const uint64_t inflated = deflated ? getU64(data + 16) : length;
    // Lengths no stream of ours can have are refused before hashing or allocating anything.
    if (deflated && (inflated == 0 || inflated > kMaxInflatedSize || inflated / kMaxDeflateRatio > length ||
                     length > std::numeric_limits<uInt>::max()))
        return false;
    const unsigned char* stored = data + header;
    unsigned char expected[kDigestSize];
    if (!digest(JSEngineSetup::buildIdText(), stored, static_cast<size_t>(length), expected) ||
        CRYPTO_memcmp(expected, data + header - kDigestSize, kDigestSize) != 0)
        return false;
    if (!deflated) {
        out._inflated.reset();
        out._data = stored;
        out._size = static_cast<size_t>(length);
        return true;
    }
    // Whole words: the decoder wants the encoding 8-byte aligned.
    std::unique_ptr<uint64_t[]> buffer(new (std::nothrow) uint64_t[(inflated + 7) / 8]);
    if (!buffer) return false;
    unsigned char* bytes = reinterpret_cast<unsigned char*>(buffer.get());
    if (!inflateExactly(stored, static_cast<size_t>(length), bytes, static_cast<size_t>(inflated))) return false;
    out._inflated = std::move(buffer);
    out._data = bytes;
    out._size = static_cast<size_t>(inflated);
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
    Encoding encoding;
    if (!open(data, size, encoding)) return nullptr;
    if (!JS::IsTranscodingBytecodeAligned(encoding.data())) return nullptr;
    JS::DecodeOptions options;
    JS::Stencil* decoded = nullptr;
    JS::TranscodeRange range(encoding.data(), encoding.size());
    JS::TranscodeResult result = JS::DecodeStencil(cx, options, range, &decoded);
    RefPtr<JS::Stencil> stencil = already_AddRefed<JS::Stencil>(decoded);
    if (result != JS::TranscodeResult::Ok || !stencil) return nullptr;
    JS::InstantiateOptions instantiate;
    return JS::InstantiateGlobalStencil(cx, instantiate, stencil);
}

} // namespace talvik2d
