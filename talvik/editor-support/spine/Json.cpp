#include "editor-support/spine/spine.h"
#include "runtime/SaturatedInt.h"

#include <locale.h>

#include <cmath>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// Nesting beyond this is refused: the parser recurses once per level.
constexpr int kMaxJsonDepth = 512;

// The text from where the last parse failed (a copy: the parsed text may be gone).
char lastError[256];
bool hasError = false;

void noteError(const char* at) {
    hasError = true;
    size_t length = 0;
    while (length + 1 < sizeof lastError && at[length]) ++length;
    std::memcpy(lastError, at, length);
    lastError[length] = '\0';
}

locale_t numberLocale() {
    // Numbers read the same whatever locale the process runs in.
    static locale_t c = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

spJson* newNode() { return SP_NEW(spJson); }

const char* skip(const char* in) {
    while (in && *in && static_cast<unsigned char>(*in) <= 32) ++in;
    return in;
}

const char* parseValue(spJson* item, const char* value, int depth);

const char* parseNumber(spJson* item, const char* num) {
    char* end = nullptr;
    const float n = strtof_l(num, &end, numberLocale());
    if (end == num) return nullptr;
    item->valueFloat = n;
    item->valueInt = spIntTowardZero(n);
    item->type = SP_JSON_NUMBER;
    return end;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads the four characters after "\u" (fewer at the end of the text); their leading hex digits
// give the code. Returns where reading stops.
// Reads up to four hex digits, never past `end` (the string's closing quote).
const char* readHex4(const char* at, const char* end, unsigned* code) {
    *code = 0;
    bool digits = true;
    int i = 0;
    for (; i < 4 && at + i < end; ++i) {
        const int h = hexValue(at[i]);
        if (h < 0) digits = false;
        if (digits) *code = *code * 16 + unsigned(h);
    }
    return at + i;
}

void appendUtf8(char*& out, unsigned code) {
    if (code < 0x80) {
        *out++ = char(code);
    } else if (code < 0x800) {
        *out++ = char(0xC0 | (code >> 6));
        *out++ = char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        *out++ = char(0xE0 | (code >> 12));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    } else {
        *out++ = char(0xF0 | (code >> 18));
        *out++ = char(0x80 | ((code >> 12) & 0x3F));
        *out++ = char(0x80 | ((code >> 6) & 0x3F));
        *out++ = char(0x80 | (code & 0x3F));
    }
}

const char* parseString(spJson* item, const char* str) {
    const char* ptr = str + 1;
    // Escapes never lengthen the text beyond four bytes for six characters: the raw length bounds it.
    size_t length = 0;
    while (ptr[length] && ptr[length] != '"') {
        if (ptr[length] == '\\' && ptr[length + 1]) ++length;
        ++length;
    }
    char* out = SP_MALLOC(char, length + 1);
    if (!out) return nullptr;
    item->valueString = out;
    item->type = SP_JSON_STRING;
    // Every escape writes no more bytes than it reads, and nothing is read past the counted end.
    const char* const end = ptr + length;
    while (ptr < end) {
        if (*ptr != '\\') {
            *out++ = *ptr++;
            continue;
        }
        ++ptr;
        switch (*ptr) {
        case 'b':
            *out++ = '\b';
            ++ptr;
            break;
        case 'f':
            *out++ = '\f';
            ++ptr;
            break;
        case 'n':
            *out++ = '\n';
            ++ptr;
            break;
        case 'r':
            *out++ = '\r';
            ++ptr;
            break;
        case 't':
            *out++ = '\t';
            ++ptr;
            break;
        case 'u': {
            unsigned code;
            ptr = readHex4(ptr + 1, end, &code);
            if ((code >= 0xDC00 && code <= 0xDFFF) || code == 0) break;
            if (code >= 0xD800 && code <= 0xDBFF) {
                if (end - ptr < 2 || ptr[0] != '\\' || ptr[1] != 'u') break;
                unsigned low;
                const char* after = readHex4(ptr + 2, end, &low);
                if (low < 0xDC00 || low > 0xDFFF) break;
                ptr = after;
                code = 0x10000 + (((code & 0x3FF) << 10) | (low & 0x3FF));
            }
            appendUtf8(out, code);
            break;
        }
        case '\0':
            break; // a backslash at the very end
        default:
            *out++ = *ptr++;
            break;
        }
    }
    *out = '\0';
    ptr = end;
    if (*ptr == '"') ++ptr;
    return ptr;
}

const char* parseArray(spJson* item, const char* value, int depth) {
    item->type = SP_JSON_ARRAY;
    value = skip(value + 1);
    if (*value == ']') return value + 1;
    spJson* child = newNode();
    item->child = child;
    value = skip(parseValue(child, skip(value), depth + 1));
    if (!value) return nullptr;
    item->size = 1;
    while (*value == ',') {
        spJson* next = newNode();
        child->next = next;
        child = next;
        value = skip(parseValue(child, skip(value + 1), depth + 1));
        if (!value) return nullptr;
        ++item->size;
    }
    if (*value == ']') return value + 1;
    noteError(value);
    return nullptr;
}

const char* parseMember(spJson* member, const char* value, int depth) {
    value = skip(value);
    if (*value != '"') {
        noteError(value);
        return nullptr;
    }
    value = skip(parseString(member, value));
    if (!value) return nullptr;
    member->name = member->valueString;
    member->valueString = nullptr;
    if (*value != ':') {
        noteError(value);
        return nullptr;
    }
    return skip(parseValue(member, skip(value + 1), depth + 1));
}

const char* parseObject(spJson* item, const char* value, int depth) {
    item->type = SP_JSON_OBJECT;
    value = skip(value + 1);
    if (*value == '}') return value + 1;
    spJson* child = newNode();
    item->child = child;
    value = parseMember(child, value, depth);
    if (!value) return nullptr;
    item->size = 1;
    while (*value == ',') {
        spJson* next = newNode();
        child->next = next;
        child = next;
        value = parseMember(child, value + 1, depth);
        if (!value) return nullptr;
        ++item->size;
    }
    if (*value == '}') return value + 1;
    noteError(value);
    return nullptr;
}

const char* parseValue(spJson* item, const char* value, int depth) {
    if (!value) return nullptr;
    if (depth > kMaxJsonDepth) {
        noteError(value);
        return nullptr;
    }
    switch (*value) {
    case 'n':
        if (std::strncmp(value + 1, "ull", 3) == 0) {
            item->type = SP_JSON_NULL;
            return value + 4;
        }
        break;
    case 'f':
        if (std::strncmp(value + 1, "alse", 4) == 0) {
            item->type = SP_JSON_FALSE;
            return value + 5;
        }
        break;
    case 't':
        if (std::strncmp(value + 1, "rue", 3) == 0) {
            item->type = SP_JSON_TRUE;
            item->valueInt = 1;
            return value + 4;
        }
        break;
    case '"':
        return parseString(item, value);
    case '[':
        return parseArray(item, value, depth);
    case '{':
        return parseObject(item, value, depth);
    default:
        if (*value == '-' || (*value >= '0' && *value <= '9')) {
            if (const char* end = parseNumber(item, value)) return end;
        }
        break;
    }
    noteError(value);
    return nullptr;
}

bool sameIgnoringCase(const char* a, const char* b) {
    for (;; ++a, ++b) {
        char x = *a, y = *b;
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
}

} // namespace

int spIntTowardZero(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT_MAX;
    if (value <= -2147483648.0f) return INT_MIN;
    return talvik2d::saturatedInt(value);
}

spJson* spJson_create(const char* value) {
    hasError = false;
    lastError[0] = '\0';
    if (!value) return nullptr;
    spJson* root = newNode();
    if (!parseValue(root, skip(value), 0)) {
        spJson_dispose(root);
        return nullptr;
    }
    return root;
}

spJson* spJson_createWithLength(const char* value, size_t length) {
    if (!value) return spJson_create(nullptr);
    // The parser reads a NUL-ended text: a NUL inside ends it there, and nothing is read past the end.
    char* copy = SP_MALLOC(char, length + 1);
    if (!copy) return nullptr;
    std::memcpy(copy, value, length);
    copy[length] = '\0';
    spJson* root = spJson_create(copy);
    SP_FREE(copy);
    return root;
}

void spJson_dispose(spJson* json) {
    // Siblings iteratively, children by recursion (bounded by the parse depth).
    while (json) {
        spJson* next = json->next;
        if (json->child) spJson_dispose(json->child);
        SP_FREE(json->valueString);
        SP_FREE(json->name);
        SP_FREE(json);
        json = next;
    }
}

const char* spJson_getError() { return hasError ? lastError : nullptr; }

spJson* spJson_getItem(spJson* json, const char* key) {
    if (!json) return nullptr;
    for (spJson* child = json->child; child; child = child->next) {
        if (!key) {
            if (!child->name) return child;
        } else if (child->name && sameIgnoringCase(child->name, key)) {
            return child;
        }
    }
    return nullptr;
}

const char* spJson_getString(spJson* json, const char* key, const char* defaultValue) {
    spJson* item = spJson_getItem(json, key);
    return item ? item->valueString : defaultValue;
}

float spJson_getFloat(spJson* json, const char* key, float defaultValue) {
    spJson* item = spJson_getItem(json, key);
    return item ? item->valueFloat : defaultValue;
}

int spJson_getInt(spJson* json, const char* key, int defaultValue) {
    spJson* item = spJson_getItem(json, key);
    return item ? item->valueInt : defaultValue;
}
