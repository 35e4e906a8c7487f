#include "system/controls/dialog_template.h"

#include "system/font/font.h"

#include <cstring>

namespace sys {

namespace {

class Reader {
public:
    Reader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    size_t offset() const { return pos_; }
    size_t remaining() const { return ok_ ? size_ - pos_ : 0; }

    uint16_t U16() {
        if (!Need(2)) return 0;
        uint16_t v = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return v;
    }
    uint32_t U32() {
        uint32_t lo = U16();
        uint32_t hi = U16();
        return lo | (hi << 16);
    }
    uint8_t U8() {
        if (!Need(1)) return 0;
        return data_[pos_++];
    }
    void Bytes(std::vector<uint8_t>& out, size_t n) {
        if (!Need(n)) return;
        out.assign(data_ + pos_, data_ + pos_ + n);
        pos_ += n;
    }
    // A zero-terminated UTF-16 text.
    bool Text(std::string& out) {
        std::u16string units;
        for (;;) {
            if (remaining() < 2) {
                ok_ = false;
                textFault_ = true;
                return false;
            }
            uint16_t u = U16();
            if (u == 0) break;
            units.push_back(static_cast<char16_t>(u));
        }
        out = Utf16ToText(units);
        return true;
    }
    bool Field(NameOrOrdinal& out) {
        if (remaining() < 2) {
            ok_ = false;
            return false;
        }
        uint16_t first = static_cast<uint16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        if (first == 0) {
            pos_ += 2;
            out = {};
            return true;
        }
        if (first == 0xFFFF) {
            pos_ += 2;
            out = NameOrOrdinal::Ordinal(U16());
            return ok_;
        }
        std::string name;
        if (!Text(name)) return false;
        out = NameOrOrdinal::Name(std::move(name));
        return true;
    }
    void AlignTo4() {
        size_t aligned = (pos_ + 3) & ~size_t(3);
        if (aligned > size_) {
            // Padding may be missing after the last item only.
            pos_ = size_;
            return;
        }
        pos_ = aligned;
    }
    bool textFault() const { return textFault_; }

private:
    bool Need(size_t n) {
        if (!ok_ || size_ - pos_ < n) {
            ok_ = false;
            return false;
        }
        return true;
    }
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool ok_ = true;
    bool textFault_ = false;
};

class Writer {
public:
    std::vector<uint8_t> b;
    void U8(uint8_t v) { b.push_back(v); }
    void U16(uint32_t v) {
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Text(const std::string& s) {
        for (char16_t u : TextToUtf16(s)) U16(u);
        U16(0);
    }
    void Field(const NameOrOrdinal& f) {
        switch (f.kind) {
            case NameOrOrdinal::kNone: U16(0); break;
            case NameOrOrdinal::kOrdinal: U16(0xFFFF); U16(f.ordinal); break;
            case NameOrOrdinal::kName: Text(f.name); break;
        }
    }
    void Align4() {
        while (b.size() % 4) b.push_back(0);
    }
};

// Each item needs at least its fixed part and three small fields.
constexpr size_t kMinimumItemBytes = 24 + 2 + 2 + 2;

}  // namespace

std::string DialogItemTemplate::ClassName() const {
    if (windowClass.kind == NameOrOrdinal::kName) return windowClass.name;
    if (windowClass.kind == NameOrOrdinal::kOrdinal) {
        switch (windowClass.ordinal) {
            case kClassAtomButton: return "Button";
            case kClassAtomEdit: return "Edit";
            case kClassAtomStatic: return "Static";
            case kClassAtomListBox: return "ListBox";
            case kClassAtomScrollBar: return "ScrollBar";
            case kClassAtomComboBox: return "ComboBox";
            default: return "#" + std::to_string(windowClass.ordinal);
        }
    }
    return {};
}

const char* DescribeDialogTemplateError(DialogTemplateError error) {
    switch (error) {
        case DialogTemplateError::kNone: return "no error";
        case DialogTemplateError::kTooShort: return "the dialog template ends inside a field";
        case DialogTemplateError::kNotExtended: return "not an extended dialog template (version 1, signature 0xFFFF)";
        case DialogTemplateError::kBadText: return "a text of the dialog template has no terminating zero";
        case DialogTemplateError::kTooManyItems: return "the dialog template's item count exceeds its data";
    }
    return "unknown dialog template error";
}

DialogTemplateError ParseDialogTemplate(const uint8_t* data, size_t size, DialogTemplate& out) {
    out = {};
    if (!data || size < 26) return DialogTemplateError::kTooShort;
    Reader r(data, size);
    DialogTemplate d;
    uint16_t version = r.U16();
    uint16_t signature = r.U16();
    if (version != 1 || signature != 0xFFFF) return DialogTemplateError::kNotExtended;
    d.helpId = r.U32();
    d.exStyle = r.U32();
    d.style = r.U32();
    uint16_t count = r.U16();
    d.x = static_cast<int16_t>(r.U16());
    d.y = static_cast<int16_t>(r.U16());
    d.cx = static_cast<int16_t>(r.U16());
    d.cy = static_cast<int16_t>(r.U16());
    auto fail = [&]() { return r.textFault() ? DialogTemplateError::kBadText : DialogTemplateError::kTooShort; };
    if (!r.Field(d.menu) || !r.Field(d.windowClass) || !r.Text(d.title)) return fail();
    if (d.style & (kDialogStyleSetFont | kDialogStyleFixedSys)) {
        d.hasFont = true;
        d.pointSize = r.U16();
        d.weight = r.U16();
        d.italic = r.U8() != 0;
        d.charSet = r.U8();
        if (!r.ok() || !r.Text(d.faceName)) return fail();
    }
    // A count that the remaining bytes cannot possibly hold is refused before
    // anything is reserved for it.
    if (count > r.remaining() / kMinimumItemBytes + 1) return DialogTemplateError::kTooManyItems;
    d.items.reserve(count);
    for (uint16_t i = 0; i < count; ++i) {
        r.AlignTo4();
        DialogItemTemplate it;
        it.helpId = r.U32();
        it.exStyle = r.U32();
        it.style = r.U32();
        it.x = static_cast<int16_t>(r.U16());
        it.y = static_cast<int16_t>(r.U16());
        it.cx = static_cast<int16_t>(r.U16());
        it.cy = static_cast<int16_t>(r.U16());
        it.id = r.U32();
        if (!r.ok() || !r.Field(it.windowClass) || !r.Field(it.text)) return fail();
        uint16_t extra = r.U16();
        if (extra) r.Bytes(it.creationData, extra);
        if (!r.ok()) return fail();
        d.items.push_back(std::move(it));
    }
    out = std::move(d);
    return DialogTemplateError::kNone;
}

std::vector<uint8_t> WriteDialogTemplate(const DialogTemplate& d) {
    Writer w;
    uint32_t style = d.style;
    if (!d.hasFont) style &= ~(kDialogStyleSetFont | kDialogStyleFixedSys);
    else if (!(style & (kDialogStyleSetFont | kDialogStyleFixedSys))) style |= kDialogStyleSetFont;
    w.U16(1);
    w.U16(0xFFFF);
    w.U32(d.helpId);
    w.U32(d.exStyle);
    w.U32(style);
    w.U16(static_cast<uint32_t>(d.items.size()));
    w.U16(static_cast<uint16_t>(d.x));
    w.U16(static_cast<uint16_t>(d.y));
    w.U16(static_cast<uint16_t>(d.cx));
    w.U16(static_cast<uint16_t>(d.cy));
    w.Field(d.menu);
    w.Field(d.windowClass);
    w.Text(d.title);
    if (d.hasFont) {
        w.U16(d.pointSize);
        w.U16(d.weight);
        w.U8(d.italic ? 1 : 0);
        w.U8(d.charSet);
        w.Text(d.faceName);
    }
    for (const DialogItemTemplate& it : d.items) {
        w.Align4();
        w.U32(it.helpId);
        w.U32(it.exStyle);
        w.U32(it.style);
        w.U16(static_cast<uint16_t>(it.x));
        w.U16(static_cast<uint16_t>(it.y));
        w.U16(static_cast<uint16_t>(it.cx));
        w.U16(static_cast<uint16_t>(it.cy));
        w.U32(it.id);
        w.Field(it.windowClass);
        w.Field(it.text);
        w.U16(static_cast<uint32_t>(it.creationData.size() & 0xFFFF));
        for (size_t i = 0; i < it.creationData.size() && i < 0xFFFF; ++i) w.U8(it.creationData[i]);
    }
    return w.b;
}

std::string Utf16ToUtf8(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | (c >> 18)));
            out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::u16string Utf8ToUtf16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        uint8_t b = static_cast<uint8_t>(text[i]);
        uint32_t c = 0xFFFD;
        size_t n = 1;
        if (b < 0x80) {
            c = b;
        } else if ((b & 0xE0) == 0xC0) {
            n = 2;
            c = b & 0x1F;
        } else if ((b & 0xF0) == 0xE0) {
            n = 3;
            c = b & 0x0F;
        } else if ((b & 0xF8) == 0xF0) {
            n = 4;
            c = b & 0x07;
        } else {
            n = 0;
        }
        bool good = n > 0 && i + n <= text.size();
        for (size_t k = 1; good && k < n; ++k) {
            uint8_t cb = static_cast<uint8_t>(text[i + k]);
            if ((cb & 0xC0) != 0x80) good = false;
            else c = (c << 6) | (cb & 0x3F);
        }
        if (!good) {
            c = 0xFFFD;
            n = 1;
        }
        i += n;
        if (c >= 0x10000 && c <= 0x10FFFF) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            out.push_back(u'\xFFFD');
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
    }
    return out;
}

std::u16string TextToUtf16(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char ch : text) {
        const auto b = static_cast<std::uint8_t>(ch);
        const char32_t c = CodePage1252ToUnicode(b);
        out.push_back(c != 0 || b == 0 ? static_cast<char16_t>(c) : static_cast<char16_t>(b));
    }
    return out;
}

std::string Utf16ToText(const std::u16string& text) {
    std::string out;
    out.reserve(text.size());
    for (char16_t u : text) {
        if (u >= 0x80 && u < 0xA0 && CodePage1252ToUnicode(static_cast<std::uint8_t>(u)) == 0) {
            out.push_back(static_cast<char>(u));  // an undefined byte standing for itself
            continue;
        }
        const std::uint8_t b = u < 0x80 ? static_cast<std::uint8_t>(u) : UnicodeToCodePage1252(u);
        out.push_back(static_cast<char>(b != 0 || u == 0 ? b : '?'));
    }
    return out;
}

}  // namespace sys
