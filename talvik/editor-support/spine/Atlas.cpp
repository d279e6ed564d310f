#include "editor-support/spine/spine.h"

#include <climits>
#include <cstring>

namespace {

struct AtlasText {
    const char* begin;
    const char* end;
};

// One line's span, trimmed.
struct Span {
    const char* begin = nullptr;
    const char* end = nullptr;
    size_t length() const { return size_t(end - begin); }
};

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

Span trimmed(const char* begin, const char* end) {
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    return {begin, end};
}

class AtlasReader {
public:
    AtlasReader(const char* text, size_t length) : _at(text), _end(text + length) {}

    // The next line, trimmed; false at the end of the text.
    bool readLine(Span* line) {
        if (_at >= _end) return false;
        const char* start = _at;
        while (_at < _end && *_at != '\n') ++_at;
        *line = trimmed(start, _at);
        if (_at < _end) ++_at;
        return true;
    }

    // The single value of a property line; false when the line is missing or has no ':'.
    bool readValue(Span* value) {
        Span line;
        if (!readLine(&line)) return false;
        const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', line.length()));
        if (!colon) return false;
        *value = trimmed(colon + 1, line.end);
        return true;
    }

    // Up to four comma-separated values; the count, 0 for a missing line.
    int readTuple(Span values[4]) {
        Span line;
        if (!readLine(&line)) return 0;
        const char* colon = static_cast<const char*>(std::memchr(line.begin, ':', line.length()));
        if (!colon) return 0;
        const char* at = colon + 1;
        int count = 0;
        for (; count < 3; ++count) {
            const char* comma = static_cast<const char*>(std::memchr(at, ',', size_t(line.end - at)));
            if (!comma) break;
            values[count] = trimmed(at, comma);
            at = comma + 1;
        }
        values[count] = trimmed(at, line.end);
        return count + 1;
    }

private:
    const char* _at;
    const char* _end;
};

char* copySpan(const Span& span) {
    char* copy = SP_MALLOC(char, span.length() + 1);
    if (!copy) return nullptr;
    if (span.length()) std::memcpy(copy, span.begin, span.length());
    copy[span.length()] = '\0';
    return copy;
}

// A decimal integer from the first character on, clamped to the int range.
int toInt(const Span& span) {
    const char* at = span.begin;
    bool negative = false;
    if (at < span.end && (*at == '-' || *at == '+')) negative = *at++ == '-';
    long long value = 0;
    for (; at < span.end && *at >= '0' && *at <= '9'; ++at) {
        value = value * 10 + (*at - '0');
        if (value > INT_MAX) value = INT_MAX + 1LL;
    }
    value = negative ? -value : value;
    if (value > INT_MAX) value = INT_MAX;
    if (value < INT_MIN) value = INT_MIN;
    return int(value);
}

// True when the value is a prefix of the word (an empty value is one of every word).
bool prefixOf(const Span& value, const char* word) {
    const size_t length = value.length();
    return length <= std::strlen(word) && (length == 0 || std::memcmp(value.begin, word, length) == 0);
}

const char* const kFormatNames[] = {"Alpha", "Intensity", "LuminanceAlpha", "RGB565", "RGBA4444", "RGB888", "RGBA8888"};
const char* const kFilterNames[] = {
    "Nearest",           "Linear", "MipMap", "MipMapNearestNearest", "MipMapLinearNearest", "MipMapNearestLinear",
    "MipMapLinearLinear"};

// Looked up from the last name to the first: a value that begins a longer name reads as the last one.
int indexOfName(const Span& value, const char* const names[7]) {
    for (int i = 6; i >= 0; --i)
        if (prefixOf(value, names[i])) return i;
    return -1;
}

} // namespace

spAtlasPage* spAtlasPage_create(spAtlas* atlas, const char* name) {
    auto* self = SP_NEW(spAtlasPage);
    self->atlas = atlas;
    self->name = spCopyText(name ? name : "");
    return self;
}

void spAtlasPage_dispose(spAtlasPage* self) {
    if (!self) return;
    if (self->rendererObject) spAtlasPage_disposeTexture(self);
    SP_FREE(self->name);
    SP_FREE(self);
}

spAtlasRegion* spAtlasRegion_create() { return SP_NEW(spAtlasRegion); }

void spAtlasRegion_dispose(spAtlasRegion* self) {
    if (!self) return;
    SP_FREE(self->name);
    SP_FREE(self->splits);
    SP_FREE(self->pads);
    SP_FREE(self);
}

spAtlas* spAtlas_create(const char* data, int length, const char* dir, void* rendererObject) {
    if (!data || length < 0) return nullptr;
    const size_t dirLength = dir ? std::strlen(dir) : 0;
    const bool needsSlash = dirLength > 0 && dir[dirLength - 1] != '/' && dir[dirLength - 1] != '\\';

    auto* self = SP_NEW(spAtlas);
    self->rendererObject = rendererObject;
    AtlasReader reader(data, size_t(length));
    spAtlasPage* page = nullptr;
    spAtlasPage* lastPage = nullptr;
    spAtlasRegion* lastRegion = nullptr;
    Span line, values[4];
    auto fail = [&] {
        spAtlas_dispose(self);
        return nullptr;
    };
    while (reader.readLine(&line)) {
        if (line.length() == 0) {
            page = nullptr;
            continue;
        }
        if (!page) {
            char* name = copySpan(line);
            page = spAtlasPage_create(self, name);
            SP_FREE(name);
            if (lastPage)
                lastPage->next = page;
            else
                self->pages = page;
            lastPage = page;

            const size_t nameLength = line.length();
            char* path = SP_MALLOC(char, dirLength + (needsSlash ? 1 : 0) + nameLength + 1);
            char* out = path;
            if (dirLength) std::memcpy(out, dir, dirLength), out += dirLength;
            if (needsSlash) *out++ = '/';
            std::memcpy(out, line.begin, nameLength);
            out[nameLength] = '\0';

            int count = reader.readTuple(values);
            if (count == 2) {
                page->width = toInt(values[0]);
                page->height = toInt(values[1]);
                count = reader.readTuple(values);
            }
            if (count == 0) {
                SP_FREE(path);
                return fail();
            }
            page->format = indexOfName(values[0], kFormatNames);
            if (reader.readTuple(values) == 0) {
                SP_FREE(path);
                return fail();
            }
            page->minFilter = indexOfName(values[0], kFilterNames);
            page->magFilter = indexOfName(values[1], kFilterNames);
            if (!reader.readValue(&values[0])) {
                SP_FREE(path);
                return fail();
            }
            page->uWrap = page->vWrap = SP_ATLAS_MIRROREDREPEAT;
            if (!prefixOf(values[0], "none")) {
                const char first = values[0].length() ? values[0].begin[0] : '\0';
                if (first == 'x') {
                    page->uWrap = SP_ATLAS_REPEAT;
                    page->vWrap = SP_ATLAS_CLAMPTOEDGE;
                } else if (first == 'y') {
                    page->uWrap = SP_ATLAS_CLAMPTOEDGE;
                    page->vWrap = SP_ATLAS_REPEAT;
                } else {
                    page->uWrap = page->vWrap = SP_ATLAS_REPEAT;
                }
            }
            spAtlasPage_createTexture(page, path);
            SP_FREE(path);
            // Without its image a page has no size to place its regions by.
            if (!page->rendererObject || page->width <= 0 || page->height <= 0) return fail();
            continue;
        }

        spAtlasRegion* region = spAtlasRegion_create();
        if (lastRegion)
            lastRegion->next = region;
        else
            self->regions = region;
        lastRegion = region;
        region->page = page;
        region->name = copySpan(line);

        if (!reader.readValue(&values[0])) return fail();
        region->rotate = prefixOf(values[0], "true");
        if (reader.readTuple(values) != 2) return fail();
        region->x = toInt(values[0]);
        region->y = toInt(values[1]);
        if (reader.readTuple(values) != 2) return fail();
        region->width = toInt(values[0]);
        region->height = toInt(values[1]);

        const float width = float(page->width), height = float(page->height);
        region->u = float(region->x) / width;
        region->v = float(region->y) / height;
        if (region->rotate) {
            region->u2 = (float(region->x) + float(region->height)) / width;
            region->v2 = (float(region->y) + float(region->width)) / height;
        } else {
            region->u2 = (float(region->x) + float(region->width)) / width;
            region->v2 = (float(region->y) + float(region->height)) / height;
        }

        int count = reader.readTuple(values);
        if (count == 0) return fail();
        if (count == 4) {
            region->splits = SP_CALLOC(int, 4);
            for (int i = 0; i < 4; ++i) region->splits[i] = toInt(values[i]);
            count = reader.readTuple(values);
            if (count == 0) return fail();
            if (count == 4) {
                region->pads = SP_CALLOC(int, 4);
                for (int i = 0; i < 4; ++i) region->pads[i] = toInt(values[i]);
                count = reader.readTuple(values);
                if (count == 0) return fail();
            }
        }
        region->originalWidth = toInt(values[0]);
        region->originalHeight = count > 1 ? toInt(values[1]) : 0;

        count = reader.readTuple(values);
        if (count > 0) {
            region->offsetX = toInt(values[0]);
            region->offsetY = count > 1 ? toInt(values[1]) : 0;
        }
        if (!reader.readValue(&values[0])) return fail();
        region->index = toInt(values[0]);
    }
    return self;
}

spAtlas* spAtlas_createFromFile(const char* path, void* rendererObject) {
    if (!path) return nullptr;
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    const char* last = slash > backslash ? slash : backslash;
    size_t dirLength = 0;
    if (last) dirLength = last == path ? 1 : size_t(last - path);
    char* dir = SP_MALLOC(char, dirLength + 1);
    if (dirLength) std::memcpy(dir, path, dirLength);
    dir[dirLength] = '\0';

    int length = 0;
    char* data = spUtil_readFile(path, &length);
    spAtlas* atlas = data ? spAtlas_create(data, length, dir, rendererObject) : nullptr;
    SP_FREE(data);
    SP_FREE(dir);
    return atlas;
}

void spAtlas_dispose(spAtlas* self) {
    if (!self) return;
    for (spAtlasPage* page = self->pages; page;) {
        spAtlasPage* next = page->next;
        spAtlasPage_dispose(page);
        page = next;
    }
    for (spAtlasRegion* region = self->regions; region;) {
        spAtlasRegion* next = region->next;
        spAtlasRegion_dispose(region);
        region = next;
    }
    SP_FREE(self);
}

spAtlasRegion* spAtlas_findRegion(const spAtlas* self, const char* name) {
    if (!self || !name) return nullptr;
    for (spAtlasRegion* region = self->regions; region; region = region->next)
        if (std::strcmp(region->name, name) == 0) return region;
    return nullptr;
}
