#include "colour/colour_model_seam.h"

#include <cstring>
#include <string>

#include "colour/colour_entries.h"
#include "colour/colour_models.h"
#include "platform/resource_manager.h"

bool EncodeWordArray(char* text, std::int32_t* position, std::int32_t count, const std::uint16_t* values) {
    std::int32_t at = *position;
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint16_t v = values[i];
        std::int16_t s = static_cast<std::int16_t>(v);
        std::int32_t m = s < 0 ? -static_cast<std::int32_t>(s) : s;
        if (v == 0) {
            text[at++] = '!';
        } else if (v == 65535) {
            text[at++] = '#';
        } else if (m < 64 || v == 0x8000) {
            text[at++] = static_cast<char>((v == 0x8000 ? 0 : m) + 63);
            text[at++] = s < 0 ? '%' : '$';
        } else {
            text[at++] = static_cast<char>((v >> 12) + 63);
            text[at++] = static_cast<char>(((v >> 6) & 63) + 63);
            text[at++] = static_cast<char>((v & 63) + 63);
        }
    }
    text[at] = 0;
    *position = at;
    return count >= 0;
}

bool DecodeWordArray(const char* text, std::int32_t* position, std::int32_t count, std::uint16_t* values) {
    if (count < 0) return false;
    std::int32_t at = *position;
    for (std::int32_t i = 0; i < count; ++i) {
        char c = text[at];
        if (c == 0) return *position = at, false;
        if (c == '!' || c == '#') {
            values[i] = c == '!' ? 0 : 65535;
            ++at;
            continue;
        }
        if (c < '?') {
            values[i] = 0;
            continue;
        }
        std::uint32_t value = 0;
        std::int32_t digits = 0;
        bool done = false;
        while (!done) {
            c = text[at];
            if (c >= '?' && c <= '~') {
                value = value * 64 + static_cast<std::uint32_t>(c - 63);
                ++at;
                if (++digits == 3) done = true;
            } else if (c == '$' || c == '%') {
                ++at;
                if (c == '%') value = value == 0 ? 0x8000 : static_cast<std::uint16_t>(-static_cast<std::int32_t>(value));
                done = true;
            } else {
                *position = at;
                return false;
            }
        }
        values[i] = static_cast<std::uint16_t>(value);
    }
    *position = at;
    return true;
}

namespace {

struct LeastModel {
    const char* code;
    std::int16_t nameList;
    std::int16_t plateList;
    std::int32_t components;
};
constexpr LeastModel kModels[] = {{"ZGRY", 538, 0, 1}, {"ZRGB", 532, 0, 3}, {"ZHSB", 533, 0, 3}, {"ZXYZ", 535, 0, 3},
                                  {"ZLAB", 534, 0, 3}, {"ZCMK", 536, 547, 4}, {"PnHx", 537, 548, 6}};

const LeastModel* Find(FourCharCode code) {
    for (const LeastModel& model : kModels)
        if (MakeFourCharCode(*reinterpret_cast<const char(*)[5]>(model.code)) == code) return &model;
    return nullptr;
}

bool Decode(const LeastModel& model, FourCharCode code, const char* value, std::uint16_t* out) {
    std::memset(out, 0, sizeof(std::uint16_t) * 6);
    if (!value || std::strlen(value) < 4 || std::memcmp(value, &code, 4) != 0) {
        SetColorModelError(kModelErrBadValue);
        return false;
    }
    std::int32_t position = 4;
    return DecodeWordArray(value, &position, model.components, out);
}

void Copy(const std::string& text, std::uint32_t size, std::uint32_t bufferToken, std::int32_t* result) {
    char* buffer = static_cast<char*>(ColorRequestAddress(bufferToken));
    if (!buffer || size == 0) return;
    std::size_t n = text.size() < size - 1 ? text.size() : size - 1;
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    *result = static_cast<std::int32_t>(n);
}

std::int32_t LeastHandler(ColorModelRequest* request) {
    if (request->handled) return request->result;
    const LeastModel* model = Find(request->model);
    if (!model) return request->result;
    request->handled = 1;
    std::uint16_t components[6];
    const char* value = static_cast<const char*>(ColorRequestAddress(request->arg0));
    const std::uint32_t* a = request->args;
    switch (request->operation) {
    case 8: {
        std::uint16_t other[6];
        bool ok = Decode(*model, request->model, value, components) &&
                  Decode(*model, request->model, static_cast<const char*>(ColorRequestAddress(a[0])), other);
        request->result = ok && std::memcmp(components, other, sizeof components) == 0;
        break;
    }
    case 300: request->result = 1; break;
    case 301: {
        const auto* in = static_cast<const std::uint16_t*>(ColorRequestAddress(a[0]));
        char* out = static_cast<char*>(ColorRequestAddress(a[1]));
        if (!in || !out) break;
        std::memcpy(out, &request->model, 4);
        std::int32_t position = 4;
        request->result = EncodeWordArray(out, &position, model->components, in) ? 1 : 0;
        break;
    }
    case 302: {
        auto* out = static_cast<std::uint16_t*>(ColorRequestAddress(a[0]));
        if (!value || !out || !Decode(*model, request->model, value, components)) break;
        std::memcpy(out, components, sizeof(std::uint16_t) * model->components);
        request->result = 1;
        break;
    }
    case 304: request->result = model->components; break;
    case 305: {
        std::int32_t index = static_cast<std::int32_t>(a[0]);
        std::int32_t form = static_cast<std::int32_t>(a[1]);
        if (index < 0 || index >= model->components) break;
        std::string name;
        if (form == 3)
            name = model->plateList ? GetIndexedString(model->plateList, static_cast<std::int16_t>(index + 1)) : "";
        else
            name = GetIndexedString(model->nameList, static_cast<std::int16_t>(4 + index + (form == 0 ? model->components : form == 2 ? 2 * model->components : 0)));
        Copy(name, a[2], a[3], &request->result);
        break;
    }
    case 400:
        if (!model->plateList) request->handled = 0;
        else request->result = 1;
        break;
    case 401: {
        std::int32_t index = static_cast<std::int32_t>(a[0]);
        char* out = static_cast<char*>(ColorRequestAddress(a[1]));
        if (!out || index < 0 || index >= model->components) break;
        std::memset(components, 0, sizeof components);
        components[index] = 65535;
        std::memcpy(out, &request->model, 4);
        std::int32_t position = 4;
        EncodeWordArray(out, &position, model->components, components);
        request->result = 1;
        break;
    }
    case 402: {
        if (!Decode(*model, request->model, value, components)) break;
        std::int32_t found = -1;
        for (std::int32_t i = 0; i < model->components; ++i) {
            if (components[i] == 65535 && found < 0) found = i;
            else if (components[i] != 0) { found = -2; break; }
        }
        request->result = found >= 0 ? found : -1;
        break;
    }
    case 404:
        if (!model->plateList) { request->handled = 0; break; }
        request->result = a[0] <= 3 ? static_cast<std::int32_t>(a[0]) : (a[0] == 4 ? 0 : 1);
        break;
    case 405: {
        const char* name = static_cast<const char*>(ColorRequestAddress(a[0]));
        if (!model->plateList || !name) break;
        std::int16_t count = CountIndexedStrings(model->plateList);
        for (std::int16_t i = 1; i <= count; ++i)
            if (GetIndexedString(model->plateList, i) == name) {
                request->result = (i - 1) % model->components;
                break;
            }
        break;
    }
    default: request->handled = 0; break;
    }
    return request->result;
}

}  // namespace

bool RegisterColorModels() {
    bool ok = true;
    for (const LeastModel& model : kModels)
        ok = RegisterColorModelHandler(MakeFourCharCode(*reinterpret_cast<const char(*)[5]>(model.code)), LeastHandler) && ok;
    return ok;
}

bool RegisterLibraryModels() { return true; }
void ReleaseLibraryModels() {}

void RecomputeColorLab(Handle list, ColorId id) {
    ColorEntry* entry = nullptr;
    if (LookupColorEntry(list, id, &entry) == 0) return;
    std::memset(&entry->trap, 0, sizeof entry->trap);
    entry->trap.darkness = 0xFFFFFFFFu;
}

bool ConvertColorForInfo(Handle list, ColorId id, FourCharCode target, std::uint16_t* components) {
    FourCharCode model = 0;
    char value[256];
    if (!GetColorValue(list, id, 0, &model, value) || model != target) return false;
    return DecodeModelValueString(model, value, components);
}
