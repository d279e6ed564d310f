#pragma once

#include <string>
#include <vector>

#include "runtime/Value.h"

namespace talvik2d {
namespace publisher {

// The channel platform's body format, both ways: JSON text, base64 with CR LF after every 64 characters,
// each character shifted by the key table's character at its position (mod 64) and written as decimal
// numbers joined by "_" between "x" and "y", then gzip. Obfuscation only: the key table ships with every
// client, so what must stay secret travels over verified https.
class DecodeGzipBase64 {
public:
    static constexpr size_t kKeySize = 64;

    // The request body for a map; false when the key table is not set or the body cannot be made (logged).
    static bool codingJSON(const ValueMap& parameters, std::string* body);
    // The reply object of a body; false when it is not in the format (parse failures are logged).
    static bool decodingJSON(const std::string& body, Value* reply);

    // The key table (the "scramble_key" setting, 64 ASCII characters); empty when unset or malformed.
    static std::vector<std::string> getArray();
    // One text per character of an ASCII text (per byte otherwise).
    static std::vector<std::string> getArrayFromStr(const std::string& text);

    // The steps under the compression, exposed for checks: the scrambled text of a text and back.
    static std::string scramble(const std::string& text, const std::string& key);
    static bool unscramble(const std::string& text, const std::string& key, std::string* out);
    // Base64 with CR LF after every 64 output characters; and the strict decoding (any other character fails).
    static std::string base64WithLineBreaks(const std::string& bytes);
    static bool base64DecodeStrict(const std::string& text, std::string* bytes);

private:
    static std::string keyTable();
};

} // namespace publisher
} // namespace talvik2d
