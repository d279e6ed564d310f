#include "publisher/channel/zvnLFCGzipUtillity.h"

#include <algorithm>
#include <zlib.h>

#include "runtime/Log.h"
#include "publisher/bridge/PublisherLog.h"

namespace talvik2d {
namespace publisher {

namespace {

const char* startErrorText(int code) {
    switch (code) {
    case Z_STREAM_ERROR:
        return "Invalid parameter passed in to function.";
    case Z_MEM_ERROR:
        return "Insufficient memory.";
    case Z_VERSION_ERROR:
        return "The version of zlib.h and the version of the library linked do not match.";
    default:
        return "Unknown error code.";
    }
}

const char* compressErrorText(int code) {
    switch (code) {
    case Z_ERRNO:
        return "Error occured while reading file.";
    case Z_STREAM_ERROR:
        return "The stream state was inconsistent (e.g., next_in or next_out was NULL).";
    case Z_DATA_ERROR:
        return "The deflate data was invalid or incomplete.";
    case Z_MEM_ERROR:
        return "Memory could not be allocated for processing.";
    case Z_BUF_ERROR:
        return "Ran out of output buffer for writing compressed bytes.";
    case Z_VERSION_ERROR:
        return "The version of zlib.h and the version of the library linked do not match.";
    default:
        return "Unknown error code.";
    }
}

} // namespace

bool zvnLFCGzipUtillity::gzipData(const std::string& input, std::string* output) {
    if (input.empty()) {
        log("%s: Error: Can't compress an empty or nil NSData object", "gzipData");
        return false;
    }
    z_stream stream{};
    const int started = deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    if (started != Z_OK) {
        log("initError的值 = %d --- %s:deflateInit2() Error: \"%s\" Message: \"%s\"", started, "gzipData",
            startErrorText(started), stream.msg ? stream.msg : "");
        return false;
    }
    // deflateBound covers the worst case (incompressible input) with the gzip wrapper.
    std::string buffer(deflateBound(&stream, static_cast<uLong>(input.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    int result;
    do {
        stream.next_out = reinterpret_cast<Bytef*>(&buffer[stream.total_out]);
        stream.avail_out = static_cast<uInt>(buffer.size() - stream.total_out);
        result = deflate(&stream, Z_FINISH);
    } while (result == Z_OK);
    if (result != Z_STREAM_END) {
        log("%s:zlib error while attempting compression: \"%s\" Message: \"%s\"", "gzipData", compressErrorText(result),
            stream.msg ? stream.msg : "");
        deflateEnd(&stream);
        return false;
    }
    buffer.resize(stream.total_out);
    deflateEnd(&stream);
    *output = std::move(buffer);
    return true;
}

bool zvnLFCGzipUtillity::uncompressZippedData(const std::string& input, std::string* output) {
    if (input.empty()) {
        output->clear();
        return true;
    }
    const size_t half = input.size() / 2;
    // Grown in steps of half the input, but never in steps too small to make progress.
    const size_t step = std::max<size_t>(half, 4096);
    std::string buffer(std::min(input.size() + half, kMaxInflatedSize), '\0');
    z_stream stream{};
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
    stream.avail_in = static_cast<uInt>(input.size());
    if (inflateInit2(&stream, 47) != Z_OK) return false;
    int result;
    do {
        if (stream.total_out >= buffer.size()) {
            if (buffer.size() >= kMaxInflatedSize) {
                inflateEnd(&stream);
                return false;
            }
            buffer.resize(std::min(buffer.size() + step, kMaxInflatedSize));
        }
        stream.next_out = reinterpret_cast<Bytef*>(&buffer[stream.total_out]);
        stream.avail_out = static_cast<uInt>(buffer.size() - stream.total_out);
        result = inflate(&stream, Z_SYNC_FLUSH);
    } while (result == Z_OK);
    if (result != Z_STREAM_END || inflateEnd(&stream) != Z_OK) {
        if (result != Z_STREAM_END) inflateEnd(&stream);
        return false;
    }
    buffer.resize(stream.total_out);
    *output = std::move(buffer);
    return true;
}

} // namespace publisher
} // namespace talvik2d
