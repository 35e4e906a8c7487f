// The resource source reader and the encoders of every resource kind.
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>

#include "tools/rc/compiler.h"

namespace vrc {
namespace {

enum class Tok { End, Ident, Number, Real, String, Punct };

struct Token {
    Tok kind = Tok::End;
    std::string text;  // identifier, string contents (UTF-8), punctuation
    int64_t number = 0;
    double real = 0;
    int line = 0;
};

struct CompileError {
    std::string message;
};

class Lexer {
public:
    Lexer(const std::string& text, std::string file) : text_(text), file_(std::move(file)) {}

    std::vector<Token> Run() {
        std::vector<Token> out;
        for (;;) {
            SkipSpace();
            Token t;
            t.line = line_;
            if (pos_ >= text_.size()) {
                out.push_back(t);
                return out;
            }
            char c = text_[pos_];
            if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
                size_t start = pos_;
                while (pos_ < text_.size() &&
                       (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
                    ++pos_;
                t.kind = Tok::Ident;
                t.text = text_.substr(start, pos_ - start);
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                ReadNumber(t);
            } else if (c == '"') {
                ReadString(t);
            } else if (std::string("{}()|+-~&,;=").find(c) != std::string::npos) {
                t.kind = Tok::Punct;
                t.text = std::string(1, c);
                ++pos_;
            } else {
                Fail(std::string("unexpected character '") + c + "'");
            }
            out.push_back(t);
        }
    }

private:
    [[noreturn]] void Fail(const std::string& m) { throw CompileError{file_ + ":" + std::to_string(line_) + ": " + m}; }

    void SkipSpace() {
        while (pos_ < text_.size()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (std::isspace(static_cast<unsigned char>(c))) {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '*') {
                size_t end = text_.find("*/", pos_ + 2);
                if (end == std::string::npos) Fail("unterminated comment");
                for (size_t i = pos_; i < end; ++i) line_ += text_[i] == '\n';
                pos_ = end + 2;
            } else {
                return;
            }
        }
    }

    void ReadNumber(Token& t) {
        size_t start = pos_;
        if (text_[pos_] == '0' && pos_ + 1 < text_.size() && (text_[pos_ + 1] == 'x' || text_[pos_ + 1] == 'X')) {
            pos_ += 2;
            size_t digits = pos_;
            while (pos_ < text_.size() && std::isxdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            if (pos_ == digits || pos_ - digits > 16) Fail("bad hexadecimal number");
            t.kind = Tok::Number;
            t.number = static_cast<int64_t>(std::stoull(text_.substr(digits, pos_ - digits), nullptr, 16));
        } else {
            while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            bool real = false;
            if (pos_ + 1 < text_.size() && text_[pos_] == '.' && std::isdigit(static_cast<unsigned char>(text_[pos_ + 1]))) {
                real = true;
                ++pos_;
                while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) ++pos_;
            }
            std::string s = text_.substr(start, pos_ - start);
            if (s.size() > 18) Fail("number too long");
            if (real) {
                t.kind = Tok::Real;
                t.real = std::stod(s);
            } else {
                t.kind = Tok::Number;
                t.number = std::stoll(s);
            }
            t.real = std::stod(s);
        }
        if (pos_ < text_.size() && (std::isalnum(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == '_'))
            Fail("bad number");
    }

    void ReadString(Token& t) {
        ++pos_;
        std::string s;
        for (;;) {
            if (pos_ >= text_.size() || text_[pos_] == '\n') Fail("unterminated string");
            char c = text_[pos_++];
            if (c == '"') break;
            if (c != '\\') {
                s.push_back(c);
                continue;
            }
            if (pos_ >= text_.size()) Fail("unterminated string");
            char e = text_[pos_++];
            switch (e) {
                case 'n': s.push_back('\n'); break;
                case 'r': s.push_back('\r'); break;
                case 't': s.push_back('\t'); break;
                case '0': s.push_back('\0'); break;
                case '\\': s.push_back('\\'); break;
                case '"': s.push_back('"'); break;
                case 'x': {
                    // \xNN: one byte of the output's own encoding, given as the
                    // code point U+00NN so that it survives the conversions.
                    if (pos_ + 2 > text_.size() || !std::isxdigit(static_cast<unsigned char>(text_[pos_])) ||
                        !std::isxdigit(static_cast<unsigned char>(text_[pos_ + 1])))
                        Fail("bad \\x escape");
                    unsigned v = std::stoul(text_.substr(pos_, 2), nullptr, 16);
                    pos_ += 2;
                    if (v < 0x80) {
                        s.push_back(static_cast<char>(v));
                    } else {
                        s.push_back(static_cast<char>(0xC0 | (v >> 6)));
                        s.push_back(static_cast<char>(0x80 | (v & 0x3F)));
                    }
                    break;
                }
                default: Fail(std::string("unknown escape \\") + e);
            }
        }
        t.kind = Tok::String;
        t.text = s;
    }

    const std::string& text_;
    std::string file_;
    size_t pos_ = 0;
    int line_ = 1;
};

// Little-endian byte writer.
struct Bytes {
    std::vector<uint8_t> b;
    void U8(uint32_t v) { b.push_back(v & 0xFF); }
    void U16(uint32_t v) {
        U8(v);
        U8(v >> 8);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void Wide(const std::u16string& s) {
        for (char16_t c : s) U16(c);
        U16(0);
    }
    void Align(size_t n) {
        while (b.size() % n) b.push_back(0);
    }
    void Append(const std::vector<uint8_t>& o) { b.insert(b.end(), o.begin(), o.end()); }
    size_t size() const { return b.size(); }
};

struct FieldDef {
    std::string kind;  // u8 u16 u32 i8 i16 i32 fixed str pstr wstr chars bytes
    int width = 0;     // for chars
    std::string name;
};

struct StructDef {
    std::vector<FieldDef> fields;
};

struct PaletteEntry {
    enum Kind { Colour, Transparent, Inverted } kind = Colour;
    uint32_t rgb = 0;
};

struct Image {
    int width = 0, height = 0;
    std::vector<std::string> rows;
    std::map<char, PaletteEntry> palette;
};

class Parser {
public:
    Parser(CompileResult& result) : result_(result) {}

    void CompileFile(const std::string& path) {
        std::string canonical = path;
        std::error_code ec;
        auto abs = std::filesystem::weakly_canonical(path, ec);
        if (!ec) canonical = abs.string();
        if (including_.count(canonical)) throw CompileError{path + ": included from itself"};
        // A file is read once, however many files include it.
        if (!compiled_.insert(canonical).second) return;
        std::ifstream in(path, std::ios::binary);
        if (!in) throw CompileError{path + ": cannot be read"};
        std::stringstream ss;
        ss << in.rdbuf();
        result_.dependencies.push_back(canonical);
        including_.insert(canonical);
        CompileSource(ss.str(), path);
        including_.erase(canonical);
    }

    void CompileSource(const std::string& text, const std::string& file) {
        Lexer lexer(text, file);
        std::vector<Token> tokens = lexer.Run();
        // Save the position of an including file.
        auto savedTokens = std::move(tokens_);
        size_t savedPos = pos_;
        std::string savedFile = file_;
        tokens_ = std::move(tokens);
        pos_ = 0;
        file_ = file;
        while (Peek().kind != Tok::End) Statement();
        tokens_ = std::move(savedTokens);
        pos_ = savedPos;
        file_ = savedFile;
    }

private:
    // ---- token helpers ----
    const Token& Peek(size_t ahead = 0) const { return tokens_[std::min(pos_ + ahead, tokens_.size() - 1)]; }
    Token Next() {
        Token t = Peek();
        if (pos_ < tokens_.size() - 1) ++pos_;
        return t;
    }
    [[noreturn]] void Fail(const std::string& m) const {
        throw CompileError{file_ + ":" + std::to_string(Peek().line) + ": " + m};
    }
    bool IsPunct(const char* p) const { return Peek().kind == Tok::Punct && Peek().text == p; }
    bool IsWord(const char* w) const { return Peek().kind == Tok::Ident && Peek().text == w; }
    void Expect(const char* p) {
        if (!IsPunct(p)) Fail(std::string("expected '") + p + "'");
        Next();
    }
    bool Accept(const char* p) {
        if (!IsPunct(p)) return false;
        Next();
        return true;
    }
    bool AcceptWord(const char* w) {
        if (!IsWord(w)) return false;
        Next();
        return true;
    }
    std::string Word() {
        if (Peek().kind != Tok::Ident) Fail("expected a word");
        return Next().text;
    }
    std::string String() {
        if (Peek().kind != Tok::String) Fail("expected a string");
        return Next().text;
    }
    std::string Where() const { return file_ + ":" + std::to_string(Peek().line); }

    // ---- expressions: numbers, defined names, ( ), unary - ~, binary | + - & ----
    int64_t Primary() {
        const Token& t = Peek();
        if (t.kind == Tok::Number) return Next().number;
        if (t.kind == Tok::Ident) {
            auto it = defines_.find(t.text);
            if (it == defines_.end()) Fail("unknown name '" + t.text + "'");
            Next();
            return it->second;
        }
        if (Accept("(")) {
            int64_t v = Expr();
            Expect(")");
            return v;
        }
        if (Accept("-")) return -Primary();
        if (Accept("~")) return ~Primary();
        Fail("expected a number");
    }
    int64_t Expr() {
        int64_t v = Primary();
        for (;;) {
            if (Accept("|")) v |= Primary();
            else if (Accept("+")) v += Primary();
            else if (Accept("-")) v -= Primary();
            else if (Accept("&")) v &= Primary();
            else return v;
        }
    }
    bool AtExpr() const {
        const Token& t = Peek();
        return t.kind == Tok::Number || (t.kind == Tok::Ident && defines_.count(t.text)) || IsPunct("(") ||
               IsPunct("-") || IsPunct("~");
    }
    int64_t Ranged(int64_t lo, int64_t hi, const char* what) {
        int64_t v = Expr();
        if (v < lo || v > hi) Fail(std::string(what) + " out of range: " + std::to_string(v));
        return v;
    }
    uint32_t U16Value() { return static_cast<uint32_t>(Ranged(-32768, 65535, "16-bit value")) & 0xFFFF; }
    uint32_t U32Value() { return static_cast<uint32_t>(Ranged(-2147483648LL, 4294967295LL, "32-bit value")); }
    int32_t I16Value() { return static_cast<int32_t>(Ranged(-32768, 32767, "16-bit signed value")); }

    ResourceId Id() {
        if (Peek().kind == Tok::String) return ResourceId::Named(Next().text);
        return ResourceId::Number(static_cast<uint16_t>(Ranged(0, 65535, "resource id")));
    }
    ResourceId TypeName() {
        if (Peek().kind == Tok::Ident && !defines_.count(Peek().text)) {
            std::string t = Next().text;
            if (t.size() > 4) Fail("a four-character type has at most four characters: " + t);
            return ResourceId::Named(t);
        }
        if (Peek().kind == Tok::String) {
            std::string t = Next().text;
            if (t.empty()) Fail("empty type name");
            return ResourceId::Named(t);
        }
        return ResourceId::Number(static_cast<uint16_t>(Ranged(1, 65535, "resource type")));
    }

    std::string Cp1252(const std::string& s) {
        std::string out;
        if (!Utf8ToCp1252(s, out)) Fail("text cannot be written in code page 1252: \"" + s + "\"");
        return out;
    }
    std::u16string Utf16(const std::string& s) {
        std::u16string out;
        if (!Utf8ToUtf16(s, out)) Fail("text is not valid UTF-8");
        return out;
    }

    void Emit(ResourceId type, ResourceId name, std::vector<uint8_t> data, const std::string& origin) {
        CompiledResource r;
        r.type = std::move(type);
        r.name = std::move(name);
        r.language = language_;
        r.data = std::move(data);
        r.origin = origin;
        result_.resources.push_back(std::move(r));
    }

    // ---- statements ----
    void Statement() {
        std::string origin = Where();
        std::string w = Word();
        if (w == "include") {
            std::string f = String();
            std::filesystem::path p(f);
            if (p.is_relative()) p = std::filesystem::path(file_).parent_path() / p;
            CompileFile(p.string());
        } else if (w == "define") {
            std::string name = Word();
            defines_[name] = Expr();
        } else if (w == "language") {
            language_ = static_cast<uint16_t>(Ranged(0, 65535, "language"));
        } else if (w == "strz") {
            StringList(origin);
        } else if (w == "stringtable") {
            StringTable(origin);
        } else if (w == "menu") {
            Menu(origin);
        } else if (w == "accelerators") {
            Accelerators(origin);
        } else if (w == "dialog") {
            Dialog(origin);
        } else if (w == "version") {
            Version(origin);
        } else if (w == "bitmap") {
            BitmapResource(origin);
        } else if (w == "icon" || w == "cursor") {
            IconOrCursor(origin, w == "cursor");
        } else if (w == "struct") {
            Struct();
        } else if (w == "resource") {
            Resource(origin);
        } else {
            Fail("unknown statement '" + w + "'");
        }
    }

    // strz ID { "text" ... }: a 16-bit count, then the NUL-terminated strings.
    void StringList(const std::string& origin) {
        ResourceId id = Id();
        Expect("{");
        std::vector<std::string> strings;
        while (!Accept("}")) strings.push_back(Cp1252(String()));
        if (strings.size() > 65535) Fail("too many strings");
        Bytes b;
        b.U16(static_cast<uint32_t>(strings.size()));
        for (auto& s : strings) {
            if (s.find('\0') != std::string::npos) Fail("a list string cannot hold a NUL");
            b.b.insert(b.b.end(), s.begin(), s.end());
            b.U8(0);
        }
        Emit(ResourceId::Named("STRZ"), id, std::move(b.b), origin);
    }

    // stringtable { ID "text" ... }: blocks of 16 counted UTF-16 strings, block
    // n holding the ids 16(n-1) to 16(n-1)+15.
    void StringTable(const std::string& origin) {
        Expect("{");
        while (!Accept("}")) {
            uint16_t id = static_cast<uint16_t>(Ranged(0, 65535, "string id"));
            std::u16string text = Utf16(String());
            if (text.size() > 65535) Fail("string too long");
            auto& block = stringBlocks_[{language_, id / 16 + 1}];
            if (block.origin.empty()) block.origin = origin;
            if (block.present[id % 16]) Fail("string " + std::to_string(id) + " is defined twice");
            block.present[id % 16] = true;
            block.texts[id % 16] = text;
        }
    }

    // menu ID { popup "text" [flags] { ... } item "text" ID [flags] separator }
    void Menu(const std::string& origin) {
        ResourceId id = Id();
        Bytes b;
        b.U16(0);  // version
        b.U16(0);  // header size
        MenuItems(b, true);
        Emit(ResourceId::Number(4), id, std::move(b.b), origin);
    }
    uint32_t MenuFlags() {
        uint32_t f = 0;
        for (;;) {
            if (AcceptWord("grayed")) f |= 0x0001;
            else if (AcceptWord("inactive")) f |= 0x0002;
            else if (AcceptWord("checked")) f |= 0x0008;
            else if (AcceptWord("menubarbreak")) f |= 0x0020;
            else if (AcceptWord("menubreak")) f |= 0x0040;
            else if (AcceptWord("ownerdraw")) f |= 0x0100;
            else if (AcceptWord("help")) f |= 0x4000;
            else if (AcceptWord("flags")) f |= static_cast<uint32_t>(Ranged(0, 0xFFFF, "menu flags"));
            else return f;
        }
    }
    void MenuItems(Bytes& b, bool top) {
        Expect("{");
        struct Item {
            bool popup;
            uint32_t flags;
            uint32_t id;
            std::u16string text;
            Bytes sub;
        };
        std::vector<Item> items;
        while (!Accept("}")) {
            Item it{};
            if (AcceptWord("popup")) {
                it.popup = true;
                it.text = Utf16(String());
                it.flags = MenuFlags() | 0x0010;
                MenuItems(it.sub, false);
            } else if (AcceptWord("item")) {
                it.text = Utf16(String());
                it.id = U16Value();
                it.flags = MenuFlags();
            } else if (AcceptWord("separator")) {
                it.flags = 0x0800;  // shown as a separator; written as an empty entry
            } else {
                Fail("expected popup, item or separator");
            }
            items.push_back(std::move(it));
        }
        if (items.empty() && !top) Fail("an empty pop-up menu");
        for (size_t i = 0; i < items.size(); ++i) {
            Item& it = items[i];
            uint32_t flags = it.flags;
            bool separator = flags & 0x0800;
            if (separator) flags = 0;
            if (i + 1 == items.size()) flags |= 0x0080;  // last entry of its level
            b.U16(flags);
            if (!it.popup) b.U16(separator ? 0 : it.id);
            b.Wide(it.text);
            if (it.popup) b.Append(it.sub.b);
        }
    }

    // accelerators ID { "N" ID virtkey control ... }: 8-byte entries.
    void Accelerators(const std::string& origin) {
        ResourceId id = Id();
        Expect("{");
        struct Entry {
            uint32_t flags, key, command;
        };
        std::vector<Entry> entries;
        while (!Accept("}")) {
            Entry e{};
            bool character = Peek().kind == Tok::String;
            if (character) {
                std::string k = String();
                if (k.size() == 2 && k[0] == '^' && std::isalpha(static_cast<unsigned char>(k[1])))
                    e.key = static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(k[1])) - '@');
                else if (k.size() == 1)
                    e.key = static_cast<unsigned char>(k[0]);
                else
                    Fail("an accelerator key is one character, ^ and a letter, or a number");
            } else {
                e.key = U16Value();
            }
            e.command = U16Value();
            for (;;) {
                if (AcceptWord("virtkey")) e.flags |= 0x01;
                else if (AcceptWord("noinvert")) e.flags |= 0x02;
                else if (AcceptWord("shift")) e.flags |= 0x04;
                else if (AcceptWord("control")) e.flags |= 0x08;
                else if (AcceptWord("alt")) e.flags |= 0x10;
                else if (AcceptWord("ascii")) {}
                else break;
            }
            // A letter given as a character under virtual keys means its key.
            if (character && (e.flags & 0x01) && e.key >= 'a' && e.key <= 'z') e.key -= 32;
            entries.push_back(e);
        }
        if (entries.empty()) Fail("an empty accelerator table");
        Bytes b;
        for (size_t i = 0; i < entries.size(); ++i) {
            b.U16(entries[i].flags | (i + 1 == entries.size() ? 0x80 : 0));
            b.U16(entries[i].key);
            b.U16(entries[i].command);
            b.U16(0);
        }
        Emit(ResourceId::Number(9), id, std::move(b.b), origin);
    }

    // A name or ordinal field of a dialog template: 0 for none, 0xFFFF and a
    // number, or a UTF-16 text.
    void NameOrOrdinal(Bytes& b, const ResourceId& v, bool present) {
        if (!present) {
            b.U16(0);
        } else if (v.isName) {
            b.Wide(Utf16(v.name));
        } else {
            b.U16(0xFFFF);
            b.U16(v.id);
        }
    }

    // dialog ID { style .. exstyle .. helpid .. rect x y cx cy title ".." menu ..
    //             class .. font size weight italic charset "face"  control ... }
    void Dialog(const std::string& origin) {
        ResourceId id = Id();
        Expect("{");
        uint32_t style = 0, exstyle = 0, helpId = 0;
        int32_t x = 0, y = 0, cx = 0, cy = 0;
        ResourceId menu, cls;
        bool hasMenu = false, hasClass = false, hasFont = false;
        std::u16string title, face;
        uint32_t pointSize = 0, weight = 0, italic = 0, charset = 1;
        Bytes items;
        int count = 0;
        while (!Accept("}")) {
            if (AcceptWord("style")) style = U32Value();
            else if (AcceptWord("exstyle")) exstyle = U32Value();
            else if (AcceptWord("helpid")) helpId = U32Value();
            else if (AcceptWord("rect")) {
                x = I16Value();
                y = I16Value();
                cx = I16Value();
                cy = I16Value();
            } else if (AcceptWord("title")) title = Utf16(String());
            else if (AcceptWord("menu")) {
                menu = Id();
                hasMenu = true;
            } else if (AcceptWord("class")) {
                cls = Id();
                hasClass = true;
            } else if (AcceptWord("font")) {
                hasFont = true;
                pointSize = U16Value();
                weight = U16Value();
                italic = static_cast<uint32_t>(Ranged(0, 1, "italic"));
                charset = static_cast<uint32_t>(Ranged(0, 255, "character set"));
                face = Utf16(String());
            } else if (AcceptWord("control")) {
                DialogItem(items);
                ++count;
            } else {
                Fail("unknown dialog property '" + Peek().text + "'");
            }
        }
        if (hasFont) style |= 0x40;  // the template carries its font
        Bytes b;
        b.U16(1);
        b.U16(0xFFFF);
        b.U32(helpId);
        b.U32(exstyle);
        b.U32(style);
        b.U16(static_cast<uint32_t>(count));
        b.U16(x);
        b.U16(y);
        b.U16(cx);
        b.U16(cy);
        NameOrOrdinal(b, menu, hasMenu);
        NameOrOrdinal(b, cls, hasClass);
        b.Wide(title);
        if (style & 0x48) {
            b.U16(pointSize);
            b.U16(weight);
            b.U8(italic);
            b.U8(charset);
            b.Wide(face);
        }
        // Items start on 4-byte boundaries of the template.
        for (size_t i = 0; i < items.b.size(); ++i) {
            if (itemStarts_.count(i)) b.Align(4);
            b.b.push_back(items.b[i]);
        }
        itemStarts_.clear();
        Emit(ResourceId::Number(5), id, std::move(b.b), origin);
    }

    // control CLASS ID TEXT x y cx cy [style ..] [exstyle ..] [helpid ..] [data "hex"]
    void DialogItem(Bytes& items) {
        static const std::map<std::string, uint16_t> kAtoms = {{"button", 0x80},    {"edit", 0x81},
                                                               {"static", 0x82},    {"listbox", 0x83},
                                                               {"scrollbar", 0x84}, {"combobox", 0x85}};
        ResourceId cls;
        if (Peek().kind == Tok::String) {
            cls = ResourceId::Named(Next().text);
        } else {
            std::string w = Word();
            auto it = kAtoms.find(w);
            if (it == kAtoms.end()) Fail("unknown control class '" + w + "' (give other classes as strings)");
            cls = ResourceId::Number(it->second);
        }
        uint32_t id = U32Value();
        ResourceId text;
        if (Peek().kind == Tok::String) text = ResourceId::Named(Next().text);
        else text = ResourceId::Number(static_cast<uint16_t>(Ranged(0, 65535, "text ordinal")));
        int32_t x = I16Value(), y = I16Value(), cx = I16Value(), cy = I16Value();
        uint32_t style = 0, exstyle = 0, helpId = 0;
        std::vector<uint8_t> data;
        for (;;) {
            if (AcceptWord("style")) style = U32Value();
            else if (AcceptWord("exstyle")) exstyle = U32Value();
            else if (AcceptWord("helpid")) helpId = U32Value();
            else if (AcceptWord("data")) data = Hex(String());
            else break;
        }
        // Offsets within the item list stand for offsets within the
        // template; Dialog() pads each start to a 4-byte boundary.
        Bytes b;
        b.U32(helpId);
        b.U32(exstyle);
        b.U32(style);
        b.U16(x);
        b.U16(y);
        b.U16(cx);
        b.U16(cy);
        b.U32(id);
        NameOrOrdinal(b, cls, true);
        if (text.isName && text.name.empty()) b.U16(0);
        else NameOrOrdinal(b, text, true);
        if (data.size() > 65535) Fail("control data too long");
        b.U16(static_cast<uint32_t>(data.size()));
        b.Append(data);
        itemStarts_.insert(items.size());
        items.Append(b.b);
    }

    std::vector<uint8_t> Hex(const std::string& s) {
        std::vector<uint8_t> out;
        std::string digits;
        for (char c : s)
            if (!std::isspace(static_cast<unsigned char>(c))) digits.push_back(c);
        if (digits.size() % 2) Fail("hexadecimal data needs an even number of digits");
        for (size_t i = 0; i < digits.size(); i += 2) {
            if (!std::isxdigit(static_cast<unsigned char>(digits[i])) ||
                !std::isxdigit(static_cast<unsigned char>(digits[i + 1])))
                Fail("bad hexadecimal data");
            out.push_back(static_cast<uint8_t>(std::stoul(digits.substr(i, 2), nullptr, 16)));
        }
        return out;
    }

    // ---- version blocks ----
    // Each node: 16-bit length, 16-bit value length, 16-bit type (1 text,
    // 0 binary), the key in UTF-16, padding to 4, the value, padding to 4,
    // then the children.
    static std::vector<uint8_t> VersionNode(const std::u16string& key, const std::vector<uint8_t>& value,
                                            uint32_t valueLength, bool text,
                                            const std::vector<std::vector<uint8_t>>& children) {
        Bytes b;
        b.U16(0);
        b.U16(valueLength);
        b.U16(text ? 1 : 0);
        b.Wide(key);
        b.Align(4);
        b.Append(value);
        for (auto& c : children) {
            b.Align(4);
            b.Append(c);
        }
        b.b[0] = b.b.size() & 0xFF;
        b.b[1] = (b.b.size() >> 8) & 0xFF;
        return b.b;
    }
    void Version(const std::string& origin) {
        ResourceId id = Id();
        Expect("{");
        uint32_t fv[4] = {}, pv[4] = {};
        uint32_t flagsMask = 0x3F, flags = 0, os = 0x40004, type = 1, subtype = 0;
        std::vector<std::vector<uint8_t>> tables;
        std::vector<uint8_t> translation;
        bool hasTranslation = false;
        while (!Accept("}")) {
            if (AcceptWord("fileversion")) {
                for (auto& v : fv) v = U16Value();
            } else if (AcceptWord("productversion")) {
                for (auto& v : pv) v = U16Value();
            } else if (AcceptWord("flagsmask")) flagsMask = U32Value();
            else if (AcceptWord("flags")) flags = U32Value();
            else if (AcceptWord("os")) os = U32Value();
            else if (AcceptWord("filetype")) type = U32Value();
            else if (AcceptWord("subtype")) subtype = U32Value();
            else if (AcceptWord("strings")) {
                std::u16string key = Utf16(String());
                if (key.size() != 8) Fail("a string table key is 8 hexadecimal digits, language and code page");
                Expect("{");
                std::vector<std::vector<uint8_t>> strings;
                while (!Accept("}")) {
                    std::u16string k = Utf16(String());
                    std::u16string v = Utf16(String());
                    Bytes value;
                    value.Wide(v);
                    strings.push_back(VersionNode(k, value.b, static_cast<uint32_t>(v.size() + 1), true, {}));
                }
                tables.push_back(VersionNode(key, {}, 0, true, strings));
            } else if (AcceptWord("translation")) {
                hasTranslation = true;
                do {
                    Bytes t;
                    t.U16(U16Value());
                    t.U16(U16Value());
                    translation.insert(translation.end(), t.b.begin(), t.b.end());
                } while (AtExpr());
            } else {
                Fail("unknown version property '" + Peek().text + "'");
            }
        }
        Bytes fixed;
        fixed.U32(0xFEEF04BD);
        fixed.U32(0x00010000);
        fixed.U32(fv[0] << 16 | fv[1]);
        fixed.U32(fv[2] << 16 | fv[3]);
        fixed.U32(pv[0] << 16 | pv[1]);
        fixed.U32(pv[2] << 16 | pv[3]);
        fixed.U32(flagsMask);
        fixed.U32(flags);
        fixed.U32(os);
        fixed.U32(type);
        fixed.U32(subtype);
        fixed.U32(0);
        fixed.U32(0);
        std::vector<std::vector<uint8_t>> children;
        if (!tables.empty()) children.push_back(VersionNode(u"StringFileInfo", {}, 0, true, tables));
        if (hasTranslation) {
            auto var = VersionNode(u"Translation", translation, static_cast<uint32_t>(translation.size()), false, {});
            children.push_back(VersionNode(u"VarFileInfo", {}, 0, true, {var}));
        }
        auto block = VersionNode(u"VS_VERSION_INFO", fixed.b, 52, false, children);
        Emit(ResourceId::Number(16), id, std::move(block), origin);
    }

    // ---- pictures drawn in the source ----
    uint32_t Colour() {
        return static_cast<uint32_t>(Ranged(0, 0xFFFFFF, "colour (0xRRGGBB)"));
    }
    Image ReadImage() {
        Image img;
        Expect("{");
        while (!Accept("}")) {
            if (AcceptWord("palette")) {
                Expect("{");
                while (!Accept("}")) {
                    std::string key = String();
                    if (key.size() != 1) Fail("a palette key is one character");
                    PaletteEntry e;
                    if (AcceptWord("transparent")) e.kind = PaletteEntry::Transparent;
                    else if (AcceptWord("inverted")) e.kind = PaletteEntry::Inverted;
                    else e.rgb = Colour();
                    if (!img.palette.emplace(key[0], e).second) Fail("palette key defined twice");
                }
            } else if (AcceptWord("rows")) {
                Expect("{");
                while (!Accept("}")) img.rows.push_back(String());
            } else {
                Fail("expected palette or rows");
            }
        }
        if (img.rows.empty()) Fail("a picture without rows");
        img.height = static_cast<int>(img.rows.size());
        img.width = static_cast<int>(img.rows[0].size());
        if (img.width == 0 || img.width > 4096 || img.height > 4096) Fail("bad picture size");
        for (auto& r : img.rows) {
            if (static_cast<int>(r.size()) != img.width) Fail("picture rows differ in length");
            for (char c : r)
                if (!img.palette.count(c)) Fail(std::string("character '") + c + "' is not in the palette");
        }
        return img;
    }

    // A device-independent bitmap: the 40-byte header, the colour table and
    // the rows, bottom row first, each padded to 4 bytes. With a mask (icons
    // and cursors) the height doubles and a 1-bit mask follows, 1 where
    // the screen shows through.
    std::vector<uint8_t> Dib(const Image& img, bool withMask, bool monochrome, int& depthOut) {
        std::vector<uint32_t> colours;
        std::map<char, int> index;
        for (auto& [k, e] : img.palette) {
            uint32_t rgb = e.kind == PaletteEntry::Colour ? e.rgb : (e.kind == PaletteEntry::Inverted ? 0xFFFFFF : 0);
            int found = -1;
            for (size_t i = 0; i < colours.size(); ++i)
                if (colours[i] == rgb) found = static_cast<int>(i);
            if (found < 0) {
                found = static_cast<int>(colours.size());
                colours.push_back(rgb);
            }
            index[k] = found;
        }
        if (monochrome) {
            // Cursors: black and white only, in that order.
            for (auto& [k, e] : img.palette) {
                uint32_t rgb =
                    e.kind == PaletteEntry::Colour ? e.rgb : (e.kind == PaletteEntry::Inverted ? 0xFFFFFF : 0);
                if (rgb != 0 && rgb != 0xFFFFFF) Fail("a cursor is drawn in black and white");
                index[k] = rgb ? 1 : 0;
            }
            colours = {0, 0xFFFFFF};
        }
        int depth = colours.size() <= 2 ? 1 : colours.size() <= 16 ? 4 : colours.size() <= 256 ? 8 : 0;
        if (!depth) Fail("a picture has at most 256 colours");
        depthOut = depth;
        int tableSize = 1 << depth;
        colours.resize(tableSize, 0);
        size_t stride = ((static_cast<size_t>(img.width) * depth + 31) / 32) * 4;
        size_t maskStride = ((static_cast<size_t>(img.width) + 31) / 32) * 4;
        Bytes b;
        b.U32(40);
        b.U32(static_cast<uint32_t>(img.width));
        b.U32(static_cast<uint32_t>(img.height * (withMask ? 2 : 1)));
        b.U16(1);
        b.U16(depth);
        b.U32(0);
        b.U32(static_cast<uint32_t>(stride * img.height + (withMask ? maskStride * img.height : 0)));
        b.U32(withMask ? 0 : 2835);
        b.U32(withMask ? 0 : 2835);
        b.U32(withMask ? 0 : static_cast<uint32_t>(tableSize));
        b.U32(0);
        for (uint32_t c : colours) {
            b.U8(c & 0xFF);
            b.U8((c >> 8) & 0xFF);
            b.U8((c >> 16) & 0xFF);
            b.U8(0);
        }
        for (int y = img.height - 1; y >= 0; --y) {
            std::vector<uint8_t> row(stride, 0);
            for (int x = 0; x < img.width; ++x) {
                unsigned v = static_cast<unsigned>(index[img.rows[y][x]]);
                size_t bit = static_cast<size_t>(x) * depth;
                row[bit / 8] |= static_cast<uint8_t>(v << (8 - depth - bit % 8));
            }
            b.Append(row);
        }
        if (withMask) {
            for (int y = img.height - 1; y >= 0; --y) {
                std::vector<uint8_t> row(maskStride, 0);
                for (int x = 0; x < img.width; ++x) {
                    auto kind = img.palette.at(img.rows[y][x]).kind;
                    if (kind != PaletteEntry::Colour) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
                }
                b.Append(row);
            }
        }
        return b.b;
    }

    std::vector<uint8_t> ReadBinaryFile(const std::string& name) {
        std::filesystem::path p(name);
        if (p.is_relative()) p = std::filesystem::path(file_).parent_path() / p;
        std::ifstream in(p, std::ios::binary);
        if (!in) Fail("cannot read " + p.string());
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::error_code ec;
        auto c = std::filesystem::weakly_canonical(p, ec);
        result_.dependencies.push_back(ec ? p.string() : c.string());
        return data;
    }

    // bitmap ID { palette {..} rows {..} }  or  bitmap ID file "picture.bmp"
    void BitmapResource(const std::string& origin) {
        ResourceId id = Id();
        std::vector<uint8_t> data;
        if (AcceptWord("file")) {
            data = ReadBinaryFile(String());
            // A bitmap resource is the file without its 14-byte file header.
            if (data.size() < 14 + 40 || data[0] != 'B' || data[1] != 'M') Fail("not a bitmap file");
            data.erase(data.begin(), data.begin() + 14);
        } else {
            int depth;
            data = Dib(ReadImage(), false, false, depth);
        }
        Emit(ResourceId::Number(2), id, std::move(data), origin);
    }

    // icon ID { .. }  /  cursor ID hotspot x y { .. }: one image resource and
    // the group resource that lists it.
    void IconOrCursor(const std::string& origin, bool cursor) {
        ResourceId id = Id();
        // icon ID type NAME { ... }: the image alone under a type of its
        // own, read by the code that knows the type (no group).
        std::optional<ResourceId> ownType;
        if (!cursor && AcceptWord("type")) ownType = TypeName();
        uint32_t hx = 0, hy = 0;
        if (cursor && AcceptWord("hotspot")) {
            hx = U16Value();
            hy = U16Value();
        }
        Image img = ReadImage();
        if (img.width > 256 || img.height > 256) Fail("icons and cursors are at most 256 pixels wide");
        int depth;
        std::vector<uint8_t> dib = Dib(img, true, cursor, depth);
        uint16_t imageId = cursor ? ++cursorImages_ : ++iconImages_;
        Bytes image;
        if (cursor) {
            image.U16(hx);
            image.U16(hy);
        }
        image.Append(dib);
        if (ownType) {
            --iconImages_;
            Emit(*ownType, id, std::move(image.b), origin);
            return;
        }
        Bytes group;
        group.U16(0);
        group.U16(cursor ? 2 : 1);
        group.U16(1);
        if (cursor) {
            group.U16(static_cast<uint32_t>(img.width));
            group.U16(static_cast<uint32_t>(img.height * 2));
        } else {
            group.U8(img.width == 256 ? 0 : img.width);
            group.U8(img.height == 256 ? 0 : img.height);
            group.U8(depth >= 8 ? 0 : (1u << depth));
            group.U8(0);
        }
        group.U16(1);
        group.U16(depth);
        group.U32(static_cast<uint32_t>(image.size()));
        group.U16(imageId);
        Emit(ResourceId::Number(cursor ? 1 : 3), ResourceId::Number(imageId), std::move(image.b), origin);
        Emit(ResourceId::Number(cursor ? 12 : 14), id, std::move(group.b), origin);
    }

    // ---- four-character types from structured descriptions ----
    static bool IsScalar(const std::string& k) {
        return k == "u8" || k == "u16" || k == "u32" || k == "i8" || k == "i16" || k == "i32" || k == "fixed";
    }
    static bool IsFieldKind(const std::string& k) {
        return IsScalar(k) || k == "str" || k == "pstr" || k == "wstr" || k == "chars" || k == "bytes";
    }

    // struct Name { u16 field  u32 field  chars 4 field ... }
    void Struct() {
        std::string name = Word();
        if (IsFieldKind(name) || structs_.count(name)) Fail("'" + name + "' is already a field kind or a struct");
        Expect("{");
        StructDef def;
        while (!Accept("}")) {
            FieldDef f;
            f.kind = Word();
            if (!IsFieldKind(f.kind)) Fail("unknown field kind '" + f.kind + "'");
            if (f.kind == "chars") f.width = static_cast<int>(Ranged(1, 65535, "width"));
            if (Peek().kind == Tok::Ident && !IsFieldKind(Peek().text) && !structs_.count(Peek().text))
                f.name = Word();
            Accept(";");
            def.fields.push_back(f);
        }
        if (def.fields.empty()) Fail("an empty struct");
        structs_[name] = def;
    }

    void Field(Bytes& b, const std::string& kind, int width) {
        if (kind == "u8") b.U8(static_cast<uint32_t>(Ranged(-128, 255, "8-bit value")));
        else if (kind == "i8") b.U8(static_cast<uint32_t>(Ranged(-128, 127, "8-bit signed value")));
        else if (kind == "u16") b.U16(U16Value());
        else if (kind == "i16") b.U16(static_cast<uint32_t>(I16Value()));
        else if (kind == "u32") b.U32(U32Value());
        else if (kind == "i32") b.U32(static_cast<uint32_t>(Ranged(-2147483648LL, 2147483647LL, "32-bit signed value")));
        else if (kind == "fixed") {
            double v;
            bool negative = Accept("-");
            if (Peek().kind == Tok::Real || Peek().kind == Tok::Number) v = Next().real;
            else Fail("expected a number");
            if (negative) v = -v;
            if (v < -32768.0 || v >= 32768.0) Fail("fixed value out of range");
            b.U32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536.0))));
        } else if (kind == "str" || kind == "pstr" || kind == "chars") {
            std::string s = Cp1252(String());
            if (kind == "pstr") {
                if (s.size() > 255) Fail("a counted string has at most 255 characters");
                b.U8(static_cast<uint32_t>(s.size()));
            }
            if (kind == "chars" && static_cast<int>(s.size()) > width)
                Fail("text longer than its field of " + std::to_string(width) + " bytes");
            b.b.insert(b.b.end(), s.begin(), s.end());
            if (kind == "str") b.U8(0);
            if (kind == "chars") b.b.resize(b.b.size() + (width - s.size()), 0);
        } else if (kind == "wstr") {
            b.Wide(Utf16(String()));
        } else if (kind == "bytes") {
            b.Append(Hex(String()));
        }
    }

    // resource TYPE ID { fields... }  or  resource TYPE ID file "data.bin"
    void Resource(const std::string& origin) {
        ResourceId type = TypeName();
        ResourceId id = Id();
        Bytes b;
        if (AcceptWord("file")) {
            b.b = ReadBinaryFile(String());
        } else {
            Expect("{");
            while (!Accept("}")) {
                std::string w = Word();
                if (AcceptIfStruct(w, b)) continue;
                if (w == "pad") {
                    b.b.resize(b.size() + static_cast<size_t>(Ranged(0, 65536, "padding")), 0);
                } else if (w == "align") {
                    b.Align(static_cast<size_t>(Ranged(1, 64, "alignment")));
                } else if (IsFieldKind(w)) {
                    int width = w == "chars" ? static_cast<int>(Ranged(1, 65535, "width")) : 0;
                    // Several values of one kind may follow: u16 1 2 3
                    do Field(b, w, width);
                    while (w != "bytes" && (IsScalar(w) ? AtExpr() || Peek().kind == Tok::Real : Peek().kind == Tok::String));
                } else {
                    Fail("unknown field kind or struct '" + w + "'");
                }
            }
        }
        Emit(type, id, std::move(b.b), origin);
    }
    bool AcceptIfStruct(const std::string& w, Bytes& b) {
        auto it = structs_.find(w);
        if (it == structs_.end()) return false;
        Expect("{");
        for (auto& f : it->second.fields) {
            Accept(",");
            Field(b, f.kind, f.width);
        }
        Accept(",");
        if (!IsPunct("}")) Fail("too many values for " + w);
        Expect("}");
        return true;
    }

public:
    void Finish() {
        for (auto& [key, block] : stringBlocks_) {
            Bytes b;
            for (auto& t : block.texts) {
                b.U16(static_cast<uint32_t>(t.size()));
                for (char16_t c : t) b.U16(c);
            }
            uint16_t saved = language_;
            language_ = key.first;
            Emit(ResourceId::Number(6), ResourceId::Number(key.second), std::move(b.b), block.origin);
            language_ = saved;
        }
        stringBlocks_.clear();
    }

private:
    struct StringBlock {
        std::u16string texts[16];
        bool present[16] = {};
        std::string origin;
    };

    CompileResult& result_;
    std::vector<Token> tokens_;
    size_t pos_ = 0;
    std::string file_;
    std::set<std::string> including_;
    std::set<std::string> compiled_;
    std::map<std::string, int64_t> defines_;
    std::map<std::string, StructDef> structs_;
    std::map<std::pair<uint16_t, uint32_t>, StringBlock> stringBlocks_;
    std::set<size_t> itemStarts_;
    uint16_t language_ = 0x0409;
    uint16_t iconImages_ = 0, cursorImages_ = 0;
};

}  // namespace

bool CompileText(const std::string& text, const std::string& fileName, CompileResult& result) {
    Parser parser(result);
    try {
        parser.CompileSource(text, fileName);
        parser.Finish();
    } catch (const CompileError& e) {
        result.error = e.message;
        return false;
    }
    return true;
}

bool CompileFiles(const std::vector<std::string>& files, CompileResult& result) {
    Parser parser(result);
    try {
        for (const auto& f : files) parser.CompileFile(f);
        parser.Finish();
    } catch (const CompileError& e) {
        result.error = e.message;
        return false;
    }
    return true;
}

}  // namespace vrc
