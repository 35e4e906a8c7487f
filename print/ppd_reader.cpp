// The PPD reader: tokenizer, keyword effects and the building of the record.
#include "print/ppd_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/record_pool.h"
#include "platform/resource_manager.h"
#include "print/description_table.h"
#include "print/printer_description.h"

namespace {

constexpr FourCharCode kKeywordTableType = MakeFourCharCode("PDKW");
constexpr FourCharCode kConversionType = MakeFourCharCode("CONV");
constexpr std::size_t kTokenLimit = 255;      // keyword, option and translations
constexpr std::size_t kValueLimit = 16384;
constexpr std::size_t kBlockSize = 16384;     // what one request may take
constexpr std::size_t kMemoryLimit = 127 * kBlockSize;
constexpr int kIncludeLevels = 4;

// Main keywords the effects below name (their index in group 903).
enum Keyword {
    kFileVersion = 1, kFormatVersion = 2, kLanguageEncoding = 3, kModelName = 5, kNickName = 6, kPcFileName = 7,
    kProduct = 8, kShortNickName = 10, kColorDevice = 11, kExtensions = 12, kLanguageLevel = 15, kPpdAdobe = 20,
    kInclude = 27, kPageSize = 32, kPageRegion = 33, kImageableArea = 37, kPaperDimension = 38,
    kCustomPageSize = 40, kParamCustomPageSize = 41, kMaxMediaWidth = 42, kMaxMediaHeight = 44, kHwMargins = 46,
    kVariablePaperSize = 48, kResolution = 80, kBitsPerPixel = 83, kAccurateScreens = 84, kScreenFreq = 85,
    kScreenAngle = 86, kScreenProc = 87, kColorModel = 90, kColorSepScreenFreq = 92, kColorSepScreenAngle = 93,
    kColorSepScreenProc = 94, kColorSpace = 113, kColorSep = 114, kZvkPatch = 115, kZvkDoNonLocalDcs = 116,
    kZvkCustomHalftone = 117, kZvkGeneric = 118, kMainKeywordCount = 119,
};

// The keywords whose statements name options, as a table looked up for
// every statement.
struct OptionKeywords {
    bool takes[kMainKeywordCount + 1] = {};
    constexpr OptionKeywords() {
        for (int k : {kPageSize, kPageRegion, kImageableArea, kPaperDimension, kParamCustomPageSize, kResolution,
                      kBitsPerPixel, kScreenProc, kColorModel, kColorSepScreenFreq, kColorSepScreenAngle,
                      kColorSepScreenProc, kZvkPatch, kZvkCustomHalftone})
            takes[k] = true;
    }
};
constexpr OptionKeywords kOptionKeywords;

inline bool TakesOptions(int k) {
    return static_cast<unsigned>(k) <= static_cast<unsigned>(kMainKeywordCount) && kOptionKeywords.takes[k];
}

// ---- The keyword table --------------------------------------------------------------

// A word's first and last bytes as two numbers (for short words the same
// bytes may count in both), by loads of a fixed size, which the compiler
// makes single moves: a copy of a variable length would go through memory
// and wait for it.
struct EndWords {
    std::uint64_t head = 0, tail = 0;
};
[[gnu::always_inline]] inline EndWords EndBytes(std::string_view word) {
    const char* p = word.data();
    const std::size_t n = word.size();
    std::uint64_t head = 0, tail = 0;
    if (n >= 8) {
        std::memcpy(&head, p, 8);
        std::memcpy(&tail, p + n - 8, 8);
    } else if (n >= 4) {
        std::uint32_t a, b;
        std::memcpy(&a, p, 4);
        std::memcpy(&b, p + n - 4, 4);
        head = a;
        tail = b;
    } else if (n > 0) {
        head = std::uint64_t(std::uint8_t(p[0])) | std::uint64_t(std::uint8_t(p[n / 2])) << 8 |
               std::uint64_t(std::uint8_t(p[n - 1])) << 16;
    }
    return {head, tail};
}

// Words and their numbers (the main keywords, the page size names), looked
// up for every statement: open addressing in a power-of-two table, hashed
// from the word's first and last eight bytes. The table holds views of the
// words, whose text must stay where it is while they are in the table (the
// keyword table's groups; the page size names kept until the record is
// built).
class WordTable {
public:
    void Add(std::string_view word, int index) {
        if (Find(word)) return;  // the first of a repeated word holds
        AddNew(word, index);
    }
    // Empties the table for the next file, keeping its room unless a file
    // of very many words made it large.
    void Clear() {
        entries_.clear();
        if (slots_.size() > 4096) {
            std::vector<std::uint32_t>().swap(used_);
            std::vector<Entry>().swap(entries_);
            std::vector<Slot>().swap(slots_);
        } else {
            // Only the slots the words took (at most half of them), not the
            // whole table.
            for (const std::uint32_t at : used_) slots_[at] = Slot{};
        }
        used_.clear();
    }
    // A word known not to be in the table (h: its Hash).
    void AddNew(std::string_view word, int index) { AddNew(word, index, Hash(word)); }
    void AddNew(std::string_view word, int index, std::uint64_t h) {
        if (2 * (entries_.size() + 1) > slots_.size()) Grow();
        entries_.push_back({word.data(), static_cast<std::uint32_t>(word.size()), index});
        Place(entries_.size() - 1, h);
    }
    // The word's number, 0 when it is not in the table.
    int Find(std::string_view word) const { return Find(word, Hash(word)); }
    int Find(std::string_view word, std::uint64_t h) const {
        if (slots_.empty()) return 0;
        const std::size_t mask = slots_.size() - 1;
        const auto tag = static_cast<std::uint32_t>(h >> 32);
        for (std::size_t at = h & mask;; at = (at + 1) & mask) {
            const Slot slot = slots_[at];
            if (slot.entry < 0) return 0;
            if (slot.tag != tag) continue;
            const Entry& e = entries_[static_cast<std::size_t>(slot.entry)];
            if (e.length == word.size() && Equal(e.text, word.data(), word.size())) return e.index;
        }
    }

    // Words of up to 16 bytes (nearly all) by fixed-size loads.
    [[gnu::always_inline]] static bool Equal(const char* a, const char* b, std::size_t n) {
        if (n > 16) return std::memcmp(a, b, n) == 0;
        if (n >= 8) {
            std::uint64_t a0, a1, b0, b1;
            std::memcpy(&a0, a, 8), std::memcpy(&a1, a + n - 8, 8);
            std::memcpy(&b0, b, 8), std::memcpy(&b1, b + n - 8, 8);
            return ((a0 ^ b0) | (a1 ^ b1)) == 0;
        }
        if (n >= 4) {
            std::uint32_t a0, a1, b0, b1;
            std::memcpy(&a0, a, 4), std::memcpy(&a1, a + n - 4, 4);
            std::memcpy(&b0, b, 4), std::memcpy(&b1, b + n - 4, 4);
            return ((a0 ^ b0) | (a1 ^ b1)) == 0;
        }
        for (std::size_t i = 0; i < n; ++i)
            if (a[i] != b[i]) return false;
        return true;
    }

    static std::uint64_t HashOf(std::string_view word) { return Hash(word); }

private:
    // A slot holds the upper half of its word's hash, so that other words
    // are passed over without a look at their entry, and the table stays
    // small enough to be kept close at hand.
    struct Entry {
        const char* text;
        std::uint32_t length;
        int index;
    };
    struct Slot {
        std::int32_t entry = -1;
        std::uint32_t tag = 0;
    };
    static std::uint64_t Hash(std::string_view word) {
        const std::size_t n = word.size();
        const auto [head, tail] = EndBytes(word);
        const std::uint64_t h = (head * 0x9E3779B97F4A7C15ull) ^ (tail * 0xC2B2AE3D27D4EB4Full) ^ (n * 0x165667B19E3779F9ull);
        return h ^ (h >> 29);
    }
    void Place(std::size_t entry, std::uint64_t h) {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = h & mask;
        while (slots_[at].entry >= 0) at = (at + 1) & mask;
        slots_[at] = Slot{static_cast<std::int32_t>(entry), static_cast<std::uint32_t>(h >> 32)};
        used_.push_back(static_cast<std::uint32_t>(at));
    }
    void Grow() {
        slots_.assign(std::max<std::size_t>(256, slots_.size() * 2), Slot{});
        // Room for as many words as the slots take, so that the entries are
        // not moved at each addition of one.
        entries_.reserve(slots_.size() / 2);
        used_.clear();
        used_.reserve(slots_.size() / 2);
        for (std::size_t i = 0; i < entries_.size(); ++i)
            Place(i, Hash(std::string_view(entries_[i].text, entries_[i].length)));
    }
    std::vector<Entry> entries_;
    std::vector<Slot> slots_;
    std::vector<std::uint32_t> used_;  // the slots that hold a word
};

struct KeywordGroups {
    std::vector<std::vector<std::string>> groups;  // 900 to 912
    WordTable main;                                // group 903 word -> index
    // The 1-based position of word in the group, 0 when missing.
    int Find(int group, std::string_view word) const {
        const auto& g = groups[static_cast<std::size_t>(group - 900)];
        for (std::size_t i = 0; i < g.size(); ++i)
            if (!g[i].empty() && g[i] == word) return static_cast<int>(i + 1);
        return 0;
    }
};

bool ParseKeywordTable(Handle table, KeywordGroups& out) {
    const std::int32_t size = GetHandleSize(table);
    const auto* bytes = DerefHandleAs<const std::uint8_t>(table);
    if (!bytes || size < 13 * 4) return false;
    out.groups.assign(13, {});
    for (int g = 0; g < 13; ++g) {
        std::uint32_t start;
        std::memcpy(&start, bytes + 4 * g, 4);
        if (start + 2 > static_cast<std::uint32_t>(size)) return false;
        std::uint16_t count;
        std::memcpy(&count, bytes + start, 2);
        for (std::uint16_t i = 1; i <= count; ++i) {
            if (start + 2 * i + 2 > static_cast<std::uint32_t>(size)) return false;
            std::uint16_t at;
            std::memcpy(&at, bytes + start + 2 * i, 2);
            const std::uint32_t word = start + at;
            if (word >= static_cast<std::uint32_t>(size)) return false;
            const void* end = std::memchr(bytes + word, 0, static_cast<std::size_t>(size) - word);
            if (!end) return false;
            out.groups[static_cast<std::size_t>(g)].emplace_back(reinterpret_cast<const char*>(bytes + word));
        }
    }
    const auto& main = out.groups[3];
    for (std::size_t i = 0; i < main.size(); ++i)
        if (!main[i].empty()) out.main.Add(main[i], static_cast<int>(i + 1));
    return true;
}

// ---- The information gathered from one file -----------------------------------------

struct PageOption {
    // The name, the translation and the codes: views of a file's text, kept
    // until the record is built, or of the reader's store for those read
    // apart from it (empty: none given).
    std::string_view name, text, sizeCode, regionCode;
    // A translation was given (it ends at a zero byte from hexadecimal
    // pairs, so that it may be empty).
    bool hasText = false;
    bool hasSize = false, hasRegion = false, hasArea = false, hasDimension = false;
    bool firstOfName = false;  // the first option of its name, which the table of names leads to
    int number = 0;
    std::size_t nextSameName = 0;  // 1 + the index of the next option of this name, 0 for none
    std::uint8_t flags = 0;  // bit 0 a suffix after "."; bit 1 a word other than Transverse
    Fixed area[4] = {};      // llx, lly, urx, ury
    Fixed dimension[2] = {};
};

struct ListOption {
    std::string name, text, value;
    int position = 0;
};

struct OptionList {
    std::vector<ListOption> options;
    std::string defaultName;
    const ListOption* Default() const {
        for (const ListOption& o : options)
            if (o.name == defaultName) return &o;
        return nullptr;
    }
};

struct SeparationScreen {
    Fixed angle = 0, frequency = 0;
    std::string spotFunction, ink;
    int inkPosition = 0;  // in group 909
};

struct SeparationSet {
    int frequency = 0, resolution = 0;
    std::vector<SeparationScreen> screens;
};

struct CustomParameterInfo {
    bool given = false, defined = false;
    int order = 0, type = 0;
    Fixed minimum = 0, maximum = 0;
};

struct PpdInfo {
    std::int32_t fileVersion = 0, formatVersion = 0, adobeVersion = 0;
    bool hasAdobeVersion = false;
    int encoding = 0;
    // The names a description may take: views of a file's text, kept until
    // the record is built, or of the reader's store (empty: none given).
    std::string_view modelName, nickName, pcFileName, shortNickName, product;
    bool colorDevice = false, variablePaperSize = false, accurateScreens = false, doNonLocalDcs = false;
    unsigned extensions = 0;
    int languageLevel = 0, generic = 0;
    std::vector<PageOption> pageSizes;
    std::string customCode;
    bool customSize = false;
    CustomParameterInfo parameters[5];
    Fixed maxMediaWidth = 0, maxMediaHeight = 0;
    bool hasMaxWidth = false, hasMaxHeight = false;
    Fixed hwMargins[4] = {};
    OptionList resolution, bitsPerPixel, screenProc, colorModel, patches, halftones;
    Fixed screenFreq = 0, screenAngle = 0;
    int defaultColourSpace = 0;
    std::vector<SeparationSet> separations;
};

struct Statement {
    // The keyword and the option lie in the text of the file being read.
    std::string_view keyword, option;
    // The option's translation: a view of the file's text or of optionTextStore.
    std::string_view optionText;
    std::string optionTextStore, value;
    // The value: a view of the file's text (a quoted value of one run) or of value.
    std::string_view valueView;
    bool hasOption = false, hasValue = false;
    bool isDefault = false;
    int index = 0;
};

// A file's text in room that is never made smaller, so that the room kept
// from one file to the next is not filled again before each read.
class SourceText {
public:
    std::size_t size() const { return size_; }
    const char* data() const { return room_.data(); }
    char operator[](std::size_t i) const { return room_[i]; }
    operator std::string_view() const { return std::string_view(room_.data(), size_); }
    // The text from one position of it to another (from <= to <= size()).
    std::string_view View(std::size_t from, std::size_t to) const { return std::string_view(room_.data() + from, to - from); }
    std::string& Room() { return room_; }
    void SetSize(std::size_t size) { size_ = size; }

private:
    std::string room_;
    std::size_t size_ = 0;
};

struct Source {
    SourceText data;
    std::size_t pos = 0;
    std::int32_t line = 1;
    bool viewed = false;  // the page sizes hold views of the text
};

// Texts kept apart from the files' until the record is built, in blocks
// that never move, so that a view of one stays good while more are added.
// The first blocks serve one file after another.
class TextStore {
public:
    void Clear() {
        if (blocks_.size() > kKeptBlocks) blocks_.resize(kKeptBlocks);
        block_ = 0;
        used_ = 0;
    }
    std::string_view Keep(std::string_view text) {
        if (text.empty()) return {};
        while (block_ < blocks_.size() && used_ + text.size() > blocks_[block_].size) {
            ++block_;
            used_ = 0;
        }
        if (block_ == blocks_.size()) {
            const std::size_t size = std::max(kBlockBytes, text.size());
            blocks_.push_back(Block{std::unique_ptr<char[]>(new char[size]), size});
        }
        char* at = blocks_[block_].data.get() + used_;
        std::memcpy(at, text.data(), text.size());
        used_ += text.size();
        return std::string_view(at, text.size());
    }

private:
    struct Block {
        std::unique_ptr<char[]> data;
        std::size_t size;
    };
    static constexpr std::size_t kBlockBytes = 65536, kKeptBlocks = 4;
    std::vector<Block> blocks_;
    std::size_t block_ = 0, used_ = 0;  // where the next text goes
};

bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }
bool IsSpace(char c) { return c == ' ' || c == '\t'; }

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

void TrimRightInPlace(std::string& s) {
    std::size_t n = s.size();
    while (n > 0 && IsSpace(s[n - 1])) --n;
    if (n != s.size()) s.resize(n);
}

// The characters that end a run of the statement's parts, one table each,
// so that a run is found without testing each byte against a list.
// The characters are also kept as a list, which sixteen bytes at a time
// are compared with.
struct StopTable {
    bool stop[256] = {};
    char chars[8] = {};
    int count = 0;
    constexpr StopTable(const char* list) {
        for (; *list && count < 8; ++list) {
            stop[static_cast<std::uint8_t>(*list)] = true;
            chars[count++] = *list;
        }
    }
    bool operator()(char c) const { return stop[static_cast<std::uint8_t>(c)]; }
};
constexpr StopTable kKeywordEnd(" \t:/\r\n"), kOptionEnd(":/\r\n"), kQuotedEnd("\"\r\n<"),
    kQuotedCodeEnd("\"\r\n"),
    kPlainValueEnd("/\r\n"), kLineEnd("\r\n"), kTranslationEnd(":\r\n<"), kValueTextEnd("\r\n<");

// The end of the run from `from` that holds none of the stop characters.
// One for each table, so that its characters are constants.
#if defined(__SSE2__)
// The bytes of sixteen that are one of the stop characters. The compares
// are spelled out for the table's count, so that each character is a
// constant in a register rather than a list walked for every sixteen bytes.
template <const StopTable& stops, std::size_t... I>
inline __m128i StopHits(__m128i bytes, std::index_sequence<I...>) {
    __m128i hit = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(stops.chars[0]));
    ((hit = _mm_or_si128(hit, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(stops.chars[I + 1])))), ...);
    return hit;
}
template <const StopTable& stops>
inline __m128i StopHits(__m128i bytes) {
    return StopHits<stops>(bytes, std::make_index_sequence<static_cast<std::size_t>(stops.count - 1)>{});
}
#endif

template <const StopTable& stops>
std::size_t RunEnd(std::string_view data, std::size_t from) {
    const char* p = data.data();
    const std::size_t size = data.size();
#if defined(__SSE2__)
    while (from + 16 <= size) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
        if (const int mask = _mm_movemask_epi8(StopHits<stops>(bytes)))
            return from + static_cast<std::size_t>(__builtin_ctz(mask));
        from += 16;
    }
#endif
    while (from < size && !stops(p[from])) ++from;
    return from;
}

// The end of a keyword or an option. Their stop characters all lie at or
// below ':', and the words are mostly letters: only the bytes at or below
// ':' (one compare for sixteen) are looked at one by one.
constexpr bool AllAtOrBelowColon(const StopTable& stops) {
    for (int i = 0; i < stops.count; ++i)
        if (static_cast<std::uint8_t>(stops.chars[i]) > ':') return false;
    return true;
}
template <const StopTable& stops>
std::size_t WordEnd(std::string_view data, std::size_t from) {
    static_assert(AllAtOrBelowColon(stops));
    const char* p = data.data();
    const std::size_t size = data.size();
#if defined(__SSE2__)
    const __m128i colon = _mm_set1_epi8(':');
    while (from + 16 <= size) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
        for (unsigned low = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, colon), bytes)));
             low; low &= low - 1) {
            const std::size_t at = from + static_cast<std::size_t>(__builtin_ctz(low));
            if (stops(p[at])) return at;
        }
        from += 16;
    }
#endif
    while (from < size && !stops(p[from])) ++from;
    return from;
}

// Bytes through the character map, in place. The bounds are held apart
// from the string: a store of a character could change any of them.
void MapInPlace(const std::uint8_t (&map)[256], char* from, char* to) {
    for (; from != to; ++from) *from = static_cast<char>(map[static_cast<std::uint8_t>(*from)]);
}

// The same, also telling whether the run holds a character above 127.
template <const StopTable& stops>
std::size_t RunEndNoting(std::string_view data, std::size_t from, bool& above127) {
    const char* p = data.data();
    const std::size_t size = data.size();
    unsigned high = 0;
#if defined(__SSE2__)
    while (from + 16 <= size) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
        const __m128i hit = StopHits<stops>(bytes);
        const unsigned above = static_cast<unsigned>(_mm_movemask_epi8(bytes));
        if (const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit))) {
            const int at = __builtin_ctz(mask);
            above127 = (high | (above & ((1u << at) - 1))) != 0;
            return from + static_cast<std::size_t>(at);
        }
        high |= above;
        from += 16;
    }
#endif
    while (from < size && !stops(p[from])) high |= static_cast<std::uint8_t>(p[from++]) & 0x80u;
    above127 = high != 0;
    return from;
}

// A slot of Build's table of the page sizes kept: the key of a name (see
// CaselessKey) and 1 + the index of the size in those kept (0: empty).
struct KeptSlot {
    std::uint64_t key = 0;
    std::uint32_t index = 0;
};

// A key of a page size name, the same for names alike but for the case of
// their letters (and maybe for some others): from its first and last
// bytes, each with the bit that tells a letter's case set.
inline std::uint64_t CaselessKey(std::string_view name) {
    const std::size_t n = name.size();
    const auto [head, tail] = EndBytes(name);
    constexpr std::uint64_t kCaseBits = 0x2020202020202020ull;
    return (((head | kCaseBits) * 0x9E3779B97F4A7C15ull) ^ ((tail | kCaseBits) * 0xC2B2AE3D27D4EB4Full) ^ n) *
           0x165667B19E3779F9ull;
}

// Whether two names are the same but for the case of their letters A to Z.
inline bool SameButForCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Lists of the reader's whose room serves one file after another, so that
// a file does not allocate them anew.
struct ReaderRoom {
    std::vector<Source> stack;
    std::vector<PageOption> pageSizes;
    std::vector<const PageOption*> kept;
    std::vector<KeptSlot> keptSlots;
};

// The whole reading of one main file and its included files.
class Reader {
public:
    // spare: room for the main file's text that is kept from one file to
    // the next (null: none).
    // pages: a table of the context's, emptied here, whose room serves one
    // file after another.
    // store: the context's store of page size texts, emptied here.
    // room: the context's lists, taken for this file and given back.
    Reader(const KeywordGroups& keywords, const std::string& path, std::string* spare, WordTable& pages,
           TextStore& store, PoolBuilder& builder, ReaderRoom& room)
        : keywords_(keywords), path_(path), spare_(spare), pagesByName_(pages), store_(store), builder_(builder),
          room_(room) {
        stack_.swap(room_.stack);
        info_.pageSizes.swap(room_.pageSizes);
        kept_.swap(room_.kept);
        stack_.clear();
        info_.pageSizes.clear();
        kept_.clear();
        pagesByName_.Clear();
        store_.Clear();
        for (int i = 0; i < 256; ++i) map_[i] = static_cast<std::uint8_t>(i);
    }
    ~Reader() {
        if (!stack_.empty()) GiveBack(stack_.front().data);
        else if (!mainText_.Room().empty()) GiveBack(mainText_);
        stack_.clear();
        if (stack_.capacity() <= kIncludeLevels) stack_.swap(room_.stack);
        if (info_.pageSizes.capacity() <= kKeptPageSizes) info_.pageSizes.swap(room_.pageSizes);
        if (kept_.capacity() <= kKeptPageSizes) kept_.swap(room_.kept);
        if (room_.keptSlots.size() > 2 * kKeptPageSizes) std::vector<KeptSlot>().swap(room_.keptSlots);
    }

    std::int16_t Parse();
    std::int16_t Build(Handle* record, std::string* name);
    template <typename Sink>
    std::int16_t BuildInto(Sink& sink, Handle* record, std::string* name);
    std::int32_t Line() const { return line_; }
    std::int32_t FileVersion() const { return info_.fileVersion; }

private:
    std::int16_t Open(const std::string& path);
    std::int16_t ReadStatement(Statement& st);  // 0, -1 at the end, or a code
    std::int16_t ReadTranslation(Source& s, std::string* out, bool toLineEnd);
    std::int16_t ReadOptionText(Source& s, Statement& st);
    std::int16_t ReadHexPairs(Source& s, std::string* out, bool mapped, std::size_t& size);
    std::int16_t Apply(const Statement& st);
    std::int16_t Include(const Statement& st);
    std::int16_t Take(std::string_view text);  // accounts for the memory of stored text
    std::int16_t TakeRecord(std::size_t bytes);  // the same for a record of the lists
    PageOption* PageFor(std::string_view name, bool PageOption::*field, std::int16_t* code);
    SeparationScreen* ScreenFor(std::string_view option, std::int16_t* code);
    std::string Mapped(const std::string& text) const;
    // Whether a statement of this keyword is taken: a known one, the first
    // time unless it takes options or includes a file.
    bool WillApply(int index) const {
        return index && (TakesOptions(index) || index == kInclude || !seen_[index]);
    }

    void GiveBack(SourceText& text) {
        if (spare_ && text.Room().size() <= kSpareLimit) spare_->swap(text.Room());
    }
    static constexpr std::size_t kSpareLimit = std::size_t{1} << 20;

    static constexpr std::size_t kKeptPageSizes = 4096;
    const KeywordGroups& keywords_;
    const std::string& path_;  // the caller's, for the whole reading
    std::string* spare_;
    std::vector<Source> stack_;
    // The texts of the files read to their end that the page sizes hold
    // views of, kept until the record is built.
    SourceText mainText_;
    std::vector<SourceText> includedTexts_;
    std::int32_t line_ = 0;
    std::uint8_t map_[256];
    bool identityMap_ = true;  // no table has been loaded into map_
    bool asciiIdentity_ = true;  // map_ leaves the characters below 128 as they are
    // The last statement's keyword (without "Default") and its number:
    // statements of one keyword mostly come one after the other. The
    // keyword is a view of the text of a file on the stack, forgotten when
    // a file is left.
    std::string_view lastKeyword_;
    int lastIndex_ = 0;
    int KeywordIndex(std::string_view keyword) {
        if (keyword.size() != lastKeyword_.size() || !WordTable::Equal(keyword.data(), lastKeyword_.data(), keyword.size())) {
            lastKeyword_ = keyword;
            lastIndex_ = keywords_.main.Find(keyword);
        }
        return lastIndex_;
    }
    // A run of text through the map, in place; eight characters at a time
    // are passed over when none is above 127 and the map keeps those.
    void MapRun(char* from, char* to) {
        if (asciiIdentity_) {
            for (; to - from >= 8; from += 8) {
                std::uint64_t eight;
                std::memcpy(&eight, from, 8);
                if (eight & 0x8080808080808080ull) break;
            }
        }
        MapInPlace(map_, from, to);
    }
    bool seen_[kMainKeywordCount + 1] = {};
    std::size_t used_ = 0;
    PpdInfo info_;
    // Where the page size options of a name and the screen set of a
    // frequency and resolution are, so that a file of very many of them is
    // not searched from the start for each statement.
    // A name leads to its first option (1 + its index); each option to the
    // next of its name.
    WordTable& pagesByName_;
    // The page sizes' translations and codes that are not a view of the
    // file's text (read through the map or over several lines).
    TextStore& store_;
    // Whether a text of the statement being applied lies in the text of
    // the file being read, which is then kept until the record is built.
    bool InFile(std::string_view text) {
        Source& s = stack_.back();
        const auto at = reinterpret_cast<std::uintptr_t>(text.data());
        const auto from = reinterpret_cast<std::uintptr_t>(s.data.data());
        if (at >= from && at - from + text.size() <= s.data.size()) {
            s.viewed = true;
            return true;
        }
        return false;
    }
    // The text, kept until the record is built: itself when it lies in
    // the file's text, else a copy in the store.
    std::string_view Keep(std::string_view text) {
        if (text.empty() || InFile(text)) return text;
        return store_.Keep(text);
    }
    // A translation: as the record stores it, up to a zero byte that
    // hexadecimal pairs gave (the file's text holds none).
    void KeepText(PageOption& p, std::string_view text) {
        if (p.hasText || text.empty()) return;
        p.hasText = true;
        if (InFile(text)) {
            p.text = text;
            return;
        }
        if (const void* zero = std::memchr(text.data(), 0, text.size()))
            text = text.substr(0, static_cast<std::size_t>(static_cast<const char*>(zero) - text.data()));
        p.text = store_.Keep(text);
    }
    std::size_t nextGuess_ = 0;  // the page size option PageFor tries first
    std::map<std::pair<int, int>, std::size_t> setsByKey_;
    PoolBuilder& builder_;  // the context's, for Build
    ReaderRoom& room_;
    std::vector<const PageOption*> kept_;  // Build's page sizes kept, one of each name
};

std::int16_t Reader::Open(const std::string& path) {
    if (static_cast<int>(stack_.size()) >= kIncludeLevels) return kPpdCannotOpen;
    // A folder or an unreadable file cannot be opened.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kPpdCannotOpen;
    Source s;
    if (stack_.empty() && spare_) s.data.Room().swap(*spare_);
    // Straight into the text, in the room kept from the last file (and more
    // when the file is larger), with one byte to spare for the end. A folder
    // opens but fails its first read.
    std::string& room = s.data.Room();
    if (room.size() < 65536) room.resize(65536);
    std::size_t size = 0;
    bool failed = false;
    for (;;) {
        if (room.size() < size + 1) room.resize(std::max(size + 1, room.size() * 2));
        const ssize_t got = ::read(fd, room.data() + size, room.size() - size);
        if (got < 0) {
            if (errno == EINTR) continue;
            failed = true;
            break;
        }
        if (got == 0) break;
        size += static_cast<std::size_t>(got);
    }
    ::close(fd);
    if (failed) {
        if (stack_.empty()) GiveBack(s.data);
        return kPpdCannotOpen;
    }
    if (const void* nul = std::memchr(room.data(), 0, size)) {
        const char* at = static_cast<const char*>(nul);
        line_ = 1 + static_cast<std::int32_t>(std::count(static_cast<const char*>(room.data()), at, '\n'));
        if (stack_.empty()) GiveBack(s.data);
        return kPpdNulByte;
    }
    if (room.size() < size + 1) room.resize(size + 1);
    room[size] = '\r';
    s.data.SetSize(size + 1);
    stack_.push_back(std::move(s));
    return 0;
}

std::int16_t Reader::Take(std::string_view text) {
    if (text.size() + 1 > kBlockSize) return kPpdAllocationTooLarge;
    return TakeRecord(text.size() + 1);
}

std::int16_t Reader::TakeRecord(std::size_t bytes) {
    used_ += bytes;
    return used_ > kMemoryLimit ? kPpdOutOfMemory : 0;
}

// The sizes of the list records the store keeps for a file.
constexpr std::size_t kPageOptionBytes = 54, kListOptionBytes = 20, kSeparationSetBytes = 32, kScreenBytes = 26;


std::string Reader::Mapped(const std::string& text) const {
    std::string out = text;
    MapInPlace(map_, out.data(), out.data() + out.size());
    return out;
}

void SkipLineEnd(Source& s) {
    if (s.pos < s.data.size() && s.data[s.pos] == '\r') {
        ++s.pos;
        ++s.line;
        if (s.pos < s.data.size() && s.data[s.pos] == '\n') ++s.pos;
    } else if (s.pos < s.data.size() && s.data[s.pos] == '\n') {
        ++s.pos;
        ++s.line;
    }
}

void SkipToNextLineSlowly(Source& s) {
    if (s.pos < s.data.size() && !IsLineEnd(s.data[s.pos])) s.pos = RunEnd<kLineEnd>(s.data, s.pos);
    SkipLineEnd(s);
}

// Mostly the line ends where the statement did, with a line feed: that
// case is taken here, the others by the call.
inline void SkipToNextLine(Source& s) {
    if (s.pos < s.data.size() && s.data[s.pos] == '\n') {
        ++s.pos;
        ++s.line;
        return;
    }
    SkipToNextLineSlowly(s);
}

// Hexadecimal pairs after "<" up to ">", each byte through the character map
// when mapped is set, added to *out (null: only checked) and counted in size.
std::int16_t Reader::ReadHexPairs(Source& s, std::string* out, bool mapped, std::size_t& size) {
    int high = -1;
    while (s.pos < s.data.size()) {
        const char c = s.data[s.pos++];
        if (c == '>') return high < 0 ? 0 : kPpdBadHex;
        if (IsSpace(c)) continue;
        const int digit = HexDigit(c);
        if (digit < 0) return kPpdBadHex;
        if (high < 0) {
            high = digit;
        } else {
            const int byte = high * 16 + digit;
            if (out) *out += static_cast<char>(mapped ? map_[byte] : byte);
            ++size;
            high = -1;
        }
    }
    return kPpdBadHex;
}

// A translation: to ":" (a line end there is a fault) or, for values, to the
// line end; added to *out, or only checked (its length, its hexadecimal
// pairs) when out is null.
std::int16_t Reader::ReadTranslation(Source& s, std::string* out, bool toLineEnd) {
    std::size_t size = 0;  // the translation's characters so far
    auto put = [&](char c) {
        if (out) *out += c;
        ++size;
    };
    while (s.pos < s.data.size()) {
        // The plain characters up to the next one that matters at once,
        // through the map, held to the token's limit.
        const std::size_t end =
            toLineEnd ? RunEnd<kValueTextEnd>(s.data, s.pos) : RunEnd<kTranslationEnd>(s.data, s.pos);
        if (end > s.pos) {
            const std::size_t taken = std::min(end - s.pos, kTokenLimit + 1 - std::min(size, kTokenLimit + 1));
            if (out) {
                const std::size_t from = out->size();
                out->append(s.data.data() + s.pos, taken);
                if (!identityMap_) MapRun(out->data() + from, out->data() + out->size());
            }
            size += taken;
            s.pos += taken;
            if (size > kTokenLimit) return kPpdTokenizerFault;
            if (s.pos >= s.data.size()) break;
        }
        const char c = s.data[s.pos];
        if (IsLineEnd(c)) {
            if (toLineEnd) break;
            return kPpdLineEndInTranslation;
        }
        if (!toLineEnd && c == ':') break;
        ++s.pos;
        if (c == '<') {
            const char next = s.pos < s.data.size() ? s.data[s.pos] : '\r';
            if (next == '<') {
                ++s.pos;
                put('<');
            } else if (HexDigit(next) < 0) {
                // "A < B" in a menu text: a "<" that opens no hexadecimal
                // pairs is the character itself, as the printing service reads it.
                put(static_cast<char>(map_[static_cast<std::uint8_t>(c)]));
            } else if (std::int16_t code = ReadHexPairs(s, out, true, size)) {
                return code;
            }
        } else {
            put(static_cast<char>(map_[static_cast<std::uint8_t>(c)]));
        }
        if (size > kTokenLimit) return kPpdTokenizerFault;
    }
    if (toLineEnd && out) TrimRightInPlace(*out);
    return 0;
}

// An option's translation. Most are plain characters up to ":" that the map
// keeps: those are a view of the file's text, the others are read into the
// statement's own string.
std::int16_t Reader::ReadOptionText(Source& s, Statement& st) {
    bool above127 = false;
    const std::size_t end = RunEndNoting<kTranslationEnd>(s.data, s.pos, above127);
    if (end < s.data.size() && s.data[end] == ':' && end - s.pos <= kTokenLimit &&
        (identityMap_ || (asciiIdentity_ && !above127))) {
        st.optionText = s.data.View(s.pos, end);
        s.pos = end;
        return 0;
    }
    const std::int16_t code = ReadTranslation(s, &st.optionTextStore, false);
    st.optionText = st.optionTextStore;
    return code;
}

std::int16_t Reader::ReadStatement(Statement& st) {
    // The strings keep their room from one statement to the next.
    st.keyword = {};
    st.option = {};
    st.optionText = {};
    st.optionTextStore.clear();
    st.value.clear();
    st.valueView = {};
    st.hasOption = st.hasValue = st.isDefault = false;
    st.index = 0;
    for (;;) {
        if (stack_.empty()) return -1;
        Source& s = stack_.back();
        line_ = s.line;
        if (s.pos >= s.data.size()) {
            if (stack_.size() == 1) mainText_ = std::move(s.data);
            else if (s.viewed) includedTexts_.push_back(std::move(s.data));
            stack_.pop_back();
            lastKeyword_ = {};
            lastIndex_ = 0;
            continue;
        }
        if (s.data[s.pos] != '*' || (s.pos + 1 < s.data.size() && s.data[s.pos + 1] == '%')) {
            SkipToNextLine(s);
            continue;
        }
        ++s.pos;
        break;
    }
    Source& s = stack_.back();
    // The file's text comes fresh from the system's copy, mostly not in
    // the nearest cache: the text some statements ahead is asked for now,
    // so that it is there when the scans below reach it.
    __builtin_prefetch(s.data.data() + s.pos + 1024);
    auto peek = [&] { return s.pos < s.data.size() ? s.data[s.pos] : '\r'; };
    {
        const std::size_t end = WordEnd<kKeywordEnd>(s.data, s.pos);
        st.keyword = s.data.View(s.pos, end);
        s.pos = end;
    }
    if (st.keyword.size() > kTokenLimit) return kPpdTokenizerFault;
    {
        std::string_view keyword = st.keyword;
        if (keyword.size() > 7 && std::memcmp(keyword.data(), "Default", 7) == 0) {
            keyword.remove_prefix(7);
            st.isDefault = true;
        }
        st.index = KeywordIndex(keyword);
    }
    // The value of a statement that will be passed over (an unknown keyword,
    // or one taken once already) is read to its end and checked as any
    // other, but not kept.
    const bool store = WillApply(st.index);
    if (peek() == '/') {
        ++s.pos;
        if (std::int16_t code = ReadOptionText(s, st)) return code;
    } else if (IsSpace(peek())) {
        while (IsSpace(peek())) ++s.pos;
        const std::size_t end = WordEnd<kOptionEnd>(s.data, s.pos);
        std::size_t last = end;
        while (last > s.pos && IsSpace(s.data[last - 1])) --last;
        st.option = s.data.View(s.pos, last);
        s.pos = end;
        if (st.option.size() > kTokenLimit) return kPpdTokenizerFault;
        st.hasOption = !st.option.empty();
        if (peek() == '/') {
            ++s.pos;
            if (std::int16_t code = ReadOptionText(s, st)) return code;
        }
    }
    if (peek() != ':') {
        SkipToNextLine(s);
        return 0;
    }
    ++s.pos;
    while (IsSpace(peek())) ++s.pos;
    bool tooLong = false;
    std::size_t length = 0;  // the value's bytes so far, kept or not
    auto add = [&](char c) {
        if (length >= kValueLimit) {
            tooLong = true;
        } else {
            ++length;
            if (store) st.value += c;
        }
    };
    // A run of plain characters at once, held to the value's limit.
    auto addRun = [&](std::size_t end) {
        const std::size_t room = kValueLimit - std::min<std::size_t>(length, kValueLimit);
        const std::size_t taken = std::min(end - s.pos, room);
        if (store) st.value.append(s.data.data() + s.pos, taken);
        length += taken;
        s.pos += taken;
        if (taken < end - (s.pos - taken)) tooLong = true;
    };
    if (peek() == '"') {
        ++s.pos;
        st.hasValue = true;
        // Mostly the value is one run up to its closing quote: a view of the
        // file's text. Others are read into the statement's string.
        const std::size_t end = st.hasOption ? RunEnd<kQuotedCodeEnd>(s.data, s.pos) : RunEnd<kQuotedEnd>(s.data, s.pos);
        bool viewed = false;
        if (end < s.data.size() && s.data[end] == '"' && end - s.pos <= kValueLimit) {
            st.valueView = s.data.View(s.pos, end);
            s.pos = end;
            viewed = true;
        }
        while (!viewed && s.pos < s.data.size() && !tooLong) {
            // After an option "<" opens no hexadecimal pairs: it is part of the run.
            addRun(st.hasOption ? RunEnd<kQuotedCodeEnd>(s.data, s.pos) : RunEnd<kQuotedEnd>(s.data, s.pos));
            if (tooLong || s.pos >= s.data.size()) break;
            const char c = s.data[s.pos];
            if (c == '"') break;
            if (IsLineEnd(c)) {
                SkipLineEnd(s);
                add('\r');
                add('\n');
                continue;
            }
            ++s.pos;
            if (c == '<' && !st.hasOption) {
                if (peek() == '<') {
                    ++s.pos;
                    add('<');
                } else {
                    // The bytes as they are: text taken from a value (the
                    // description name) goes through the map when it is used.
                    std::string bytes;
                    std::size_t count = 0;
                    if (std::int16_t code = ReadHexPairs(s, &bytes, false, count)) return code;
                    for (char b : bytes) add(b);
                }
            } else {
                add(c);
            }
        }
        if (!viewed) st.valueView = st.value;
        if (!tooLong) {
            if (peek() == '"') ++s.pos;
            if (peek() == '/') {
                ++s.pos;
                if (std::int16_t code = ReadTranslation(s, nullptr, true)) return code;
            }
            SkipToNextLine(s);
        }
    } else if (peek() == '^') {
        // A symbol: the value runs to the line end.
        addRun(RunEnd<kLineEnd>(s.data, s.pos));
        if (store) TrimRightInPlace(st.value);
        st.valueView = st.value;
        st.hasValue = !st.value.empty();
        if (!tooLong) SkipToNextLine(s);
    } else {
        addRun(RunEnd<kPlainValueEnd>(s.data, s.pos));
        if (store) TrimRightInPlace(st.value);
        st.valueView = st.value;
        st.hasValue = !st.value.empty();
        if (!tooLong && peek() == '/') {
            ++s.pos;
            if (std::int16_t code = ReadTranslation(s, nullptr, true)) return code;
        }
        if (!tooLong) SkipToNextLine(s);
    }
    if (tooLong) {
        // Drop the value and everything up to the next statement.
        st.value.clear();
        st.valueView = {};
        SkipToNextLine(s);
        while (s.pos < s.data.size() && s.data[s.pos] != '*') SkipToNextLine(s);
        return kPpdValueTooLong;
    }
    return 0;
}

// "digits[.fraction] [word]": major x 65,536 + minor.
bool ParseVersion(std::string_view text, std::int32_t* version) {
    std::size_t i = 0;
    while (i < text.size() && IsSpace(text[i])) ++i;
    std::int32_t major = 0, minor = 0;
    const std::size_t start = i;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        major = std::min(major * 10 + (text[i] - '0'), 32767);
        ++i;
    }
    if (i == start) return false;
    if (i < text.size() && text[i] == '.') {
        const std::size_t fraction = ++i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9' && i - fraction < 5) minor = minor * 10 + (text[i++] - '0');
        if (i - fraction > 4) return false;
    }
    while (i < text.size() && IsSpace(text[i])) ++i;
    std::size_t word = 0;
    while (i < text.size() && !IsSpace(text[i]) && !IsLineEnd(text[i])) ++i, ++word;
    if (word > 9) return false;
    while (i < text.size() && (IsSpace(text[i]) || IsLineEnd(text[i]))) ++i;
    if (i != text.size()) return false;
    *version = major * 65536 + minor;
    return true;
}

// The words of text between white space (as a stream of the classic locale
// reads them), each passed to f.
template <typename F>
void ForEachWord(std::string_view text, F&& f) {
    auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
    for (std::size_t i = 0;;) {
        while (i < text.size() && space(text[i])) ++i;
        if (i == text.size()) return;
        const std::size_t start = i;
        while (i < text.size() && !space(text[i])) ++i;
        f(text.substr(start, i - start));
    }
}

bool Boolean(std::string_view v) { return !v.empty() && (v[0] == 'T' || v[0] == 't'); }

int Integer(std::string_view v) {
    std::size_t i = 0;
    while (i < v.size() && IsSpace(v[i])) ++i;
    int value = 0;
    const bool negative = i < v.size() && v[i] == '-';
    if (i < v.size() && (v[i] == '-' || v[i] == '+')) ++i;
    while (i < v.size() && v[i] >= '0' && v[i] <= '9') value = std::min(value * 10 + (v[i++] - '0'), 32767);
    return negative ? -value : value;
}

// The number at text (see ReadPpdNumber), inlined where a statement reads
// its numbers.
inline bool ReadNumberAt(const char*& text, Fixed* value) {
    const char* p = text;
    while (IsSpace(*p) || IsLineEnd(*p)) ++p;
    bool negative = false;
    while (*p == '-' || *p == '+') negative ^= *p++ == '-';
    std::int64_t whole = 0;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        whole = std::min<std::int64_t>(whole * 10 + (*p++ - '0'), 32768);
        digits = true;
    }
    std::int64_t fraction = 0, scale = 1;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9') {
            if (scale < 1000000) {
                fraction = fraction * 10 + (*p - '0');
                scale *= 10;
            }
            ++p;
            digits = true;
        }
    }
    if (!digits) return false;
    // Each scale a constant divisor, which the compiler turns into a multiplication.
    std::int64_t part = 0;
    switch (scale) {
        case 10: part = fraction * 65536 / 10; break;
        case 100: part = fraction * 65536 / 100; break;
        case 1000: part = fraction * 65536 / 1000; break;
        case 10000: part = fraction * 65536 / 10000; break;
        case 100000: part = fraction * 65536 / 100000; break;
        case 1000000: part = fraction * 65536 / 1000000; break;
        default: part = fraction * 65536; break;  // no fraction digits: scale 1
    }
    std::int64_t result = whole > 32767 ? 0x7FFFFFFF : (whole << 16) + part;
    if (result > 0x7FFFFFFF) result = 0x7FFFFFFF;
    *value = static_cast<Fixed>(negative ? -result : result);
    text = p;
    return true;
}

// The numbers at value, which ends at a character that is none of a
// number's (the end of a string, or the closing quote of a value of the file).
bool Numbers(const char* value, Fixed* out, int count) {
    const char* p = value;
    for (int i = 0; i < count; ++i)
        if (!ReadNumberAt(p, &out[i])) return false;
    return true;
}

PageOption* Reader::PageFor(std::string_view name, bool PageOption::*field, std::int16_t* code) {
    // A repeated statement for the same name starts a second option, so that
    // two same-named page sizes keep their own areas.
    std::size_t last = 0;  // 1 + the index of the name's last option
    // Each keyword's statements mostly name the sizes in the order of the
    // first: the option after the last one found is tried before the table.
    std::size_t first = 0;
    std::uint64_t hash = 0;  // the name's, when the table was asked
    if (nextGuess_ < info_.pageSizes.size() && info_.pageSizes[nextGuess_].firstOfName &&
        info_.pageSizes[nextGuess_].name.size() == name.size() &&
        WordTable::Equal(info_.pageSizes[nextGuess_].name.data(), name.data(), name.size()))
        first = nextGuess_ + 1;
    else
        first = static_cast<std::size_t>(pagesByName_.Find(name, hash = WordTable::HashOf(name)));
    nextGuess_ = first ? first : info_.pageSizes.size() + 1;
    if (first)
        for (std::size_t i = first; i; i = info_.pageSizes[i - 1].nextSameName) {
            if (!(info_.pageSizes[i - 1].*field)) return &info_.pageSizes[i - 1];
            last = i;
        }
    // A rectangle given again for a size replaces the one before, as the
    // printing service reads it: only the codes start a second option.
    if (last && (field == &PageOption::hasArea || field == &PageOption::hasDimension))
        return &info_.pageSizes[last - 1];
    if ((*code = TakeRecord(kPageOptionBytes + 2 * (name.size() + 1)))) return nullptr;
    // Files give tens of sizes: room for them at once rather than moves of
    // every option at each growth.
    if (info_.pageSizes.empty()) info_.pageSizes.reserve(64);
    const std::size_t number = info_.pageSizes.size() + 1;  // the new option's
    // A copy of an empty option, in plain moves.
    static constexpr PageOption kEmpty{};
    PageOption& p = info_.pageSizes.emplace_back(kEmpty);
    p.name = Keep(name);
    const std::size_t dot = name.find('.');
    if (dot != std::string::npos) {
        const std::string_view suffix = std::string_view(name).substr(dot + 1);
        p.flags |= 1;
        if (!suffix.empty() && std::all_of(suffix.begin(), suffix.end(), [](char c) { return c >= '0' && c <= '9'; }))
            p.number = Integer(suffix);
        else if (suffix != "Transverse")
            p.flags |= 2;
    }
    if (last) info_.pageSizes[last - 1].nextSameName = number;
    else pagesByName_.AddNew(p.name, static_cast<int>(number), hash), p.firstOfName = true;
    return &p;
}

// "Ink.60lpi.300dpi": the set of that frequency and resolution, its screen for the ink.
SeparationScreen* Reader::ScreenFor(std::string_view option, std::int16_t* code) {
    // The parts between dots; an empty one at the end is no part.
    std::vector<std::string_view> parts;
    for (std::size_t from = 0; from < option.size();) {
        const std::size_t dot = std::min(option.find('.', from), option.size());
        parts.push_back(option.substr(from, dot - from));
        from = dot + 1;
    }
    if (parts.empty()) return nullptr;
    const int frequency = parts.size() > 1 ? Integer(parts[1]) : 0;
    const int resolution = parts.size() > 2 ? Integer(parts[2]) : 0;
    const auto [at, added] = setsByKey_.try_emplace({frequency, resolution}, info_.separations.size());
    if (added) {
        if ((*code = TakeRecord(kSeparationSetBytes))) return nullptr;
        info_.separations.push_back(SeparationSet{frequency, resolution, {}});
    }
    SeparationSet* set = &info_.separations[at->second];
    for (SeparationScreen& screen : set->screens)
        if (screen.ink == parts[0]) return &screen;
    if ((*code = TakeRecord(kScreenBytes + parts[0].size() + 1))) return nullptr;
    SeparationScreen screen;
    screen.ink = std::string(parts[0]);
    screen.inkPosition = keywords_.Find(909, parts[0]);
    if (screen.inkPosition == 0) screen.inkPosition = 6;  // another ink
    set->screens.push_back(screen);
    return &set->screens.back();
}

std::int16_t Reader::Include(const Statement& st) {
    std::string name;
    for (char c : st.valueView)
        if (c != '"' && !IsSpace(c)) name += c;
    // Only a plain file name of the main file's folder: a folder part or a
    // name such as ".." could reach any file of the machine.
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos)
        return kPpdCannotOpen;
    const std::size_t slash = path_.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string() : path_.substr(0, slash + 1);
    return Open(folder + name);
}

std::int16_t Reader::Apply(const Statement& st) {
    const int k = st.index;
    if (!st.hasValue) {
        switch (k) {
            case kFileVersion: case kFormatVersion: case kPpdAdobe: case kLanguageEncoding: case kModelName:
            case kNickName: case kPcFileName: case kShortNickName: case kProduct: case kColorDevice:
            case kVariablePaperSize: case kAccurateScreens: case kZvkDoNonLocalDcs: case kExtensions:
            case kLanguageLevel: case kZvkGeneric: case kPageSize: case kPageRegion: case kImageableArea:
            case kPaperDimension: case kCustomPageSize: case kParamCustomPageSize: case kMaxMediaWidth:
            case kMaxMediaHeight: case kScreenFreq: case kScreenAngle: case kHwMargins: case kResolution:
            case kBitsPerPixel: case kScreenProc: case kZvkCustomHalftone: case kColorModel:
            case kColorSepScreenFreq: case kColorSepScreenAngle: case kColorSepScreenProc: case kColorSep:
            case kColorSpace: case kZvkPatch: case kInclude:
                return kPpdValueMissing;
        }
        return 0;
    }
    // Read where it lies: a copy loads the view's two halves at once right
    // after the reading stored them one by one, and waits for the stores.
    const std::string_view& v = st.valueView;
    if (std::int16_t code = Take(v)) return code;
    // kept false: a list of which only the default's name is used; its
    // options count against the file's memory as any other but are not
    // stored.
    auto optionList = [&](OptionList& list, int group, bool kept = true) -> std::int16_t {
        if (st.isDefault) {
            list.defaultName = v;
            return 0;
        }
        if (!st.hasOption) return 0;
        if (std::int16_t code = TakeRecord(kListOptionBytes + st.option.size() + st.optionText.size() + 2)) return code;
        if (!kept) return 0;
        list.options.push_back(ListOption{std::string(st.option), std::string(st.optionText), std::string(v), group ? keywords_.Find(group, st.option) : 0});
        return 0;
    };
    switch (k) {
        case kFileVersion: case kFormatVersion: case kPpdAdobe: {
            std::int32_t version = 0;
            if (!ParseVersion(v, &version)) return kPpdBadVersion;
            if (k != kFileVersion && (version >> 16) < 4) return kPpdOldFormat;
            if (k == kFileVersion) info_.fileVersion = version;
            else if (k == kFormatVersion) info_.formatVersion = version;
            else info_.adobeVersion = version, info_.hasAdobeVersion = true;
            return 0;
        }
        case kLanguageEncoding: {
            info_.encoding = keywords_.Find(911, v);
            const std::int16_t table = info_.encoding == 1 ? 9 : info_.encoding == 2 ? 5 : 0;
            if (table) {
                Handle conversion = LoadResourceByType(kConversionType, table);
                if (conversion != kNoHandle && GetHandleSize(conversion) >= 256) {
                    std::memcpy(map_, DerefHandle(conversion), 256);
                    identityMap_ = false;
                    asciiIdentity_ = true;
                    for (int i = 0; i < 128; ++i) asciiIdentity_ = asciiIdentity_ && map_[i] == i;
                }
            }
            return 0;
        }
        case kModelName: info_.modelName = Keep(v); return 0;
        case kNickName: info_.nickName = Keep(v); return 0;
        case kPcFileName: info_.pcFileName = Keep(v); return 0;
        case kShortNickName: info_.shortNickName = Keep(v); return 0;
        case kProduct: info_.product = Keep(v); return 0;
        case kColorDevice: info_.colorDevice = Boolean(v); return 0;
        case kVariablePaperSize: info_.variablePaperSize = Boolean(v); return 0;
        case kAccurateScreens: info_.accurateScreens = Boolean(v); return 0;
        case kZvkDoNonLocalDcs: info_.doNonLocalDcs = Boolean(v); return 0;
        case kExtensions: {
            ForEachWord(v, [&](std::string_view w) {
                if (int bit = keywords_.Find(908, w)) info_.extensions |= 1u << (bit - 1);
            });
            return 0;
        }
        case kLanguageLevel: info_.languageLevel = Integer(v); return 0;
        case kZvkGeneric: info_.generic = Integer(v); return 0;
        case kPageSize: case kPageRegion: {
            if (st.isDefault) return 0;
            if (!st.hasOption) return 0;
            std::int16_t code = 0;
            PageOption* p = PageFor(st.option, k == kPageSize ? &PageOption::hasSize : &PageOption::hasRegion, &code);
            if (!p) return code;
            (k == kPageSize ? p->sizeCode : p->regionCode) = Keep(v);
            (k == kPageSize ? p->hasSize : p->hasRegion) = true;
            KeepText(*p, st.optionText);
            return 0;
        }
        case kImageableArea: case kPaperDimension: {
            if (st.isDefault) return 0;
            if (!st.hasOption) return 0;
            // The numbers each in a variable of its own: copied from an
            // array, they would be loaded at once right after they were
            // stored one by one, and wait for the stores.
            Fixed n0, n1, n2, n3;
            const char* text = v.data();
            if (k == kImageableArea) {
                if (!ReadNumberAt(text, &n0) || !ReadNumberAt(text, &n1) || !ReadNumberAt(text, &n2) ||
                    !ReadNumberAt(text, &n3))
                    return kPpdBadImageableArea;
                std::int16_t code = 0;
                PageOption* p = PageFor(st.option, &PageOption::hasArea, &code);
                if (!p) return code;
                p->area[0] = n0, p->area[1] = n1, p->area[2] = n2, p->area[3] = n3;
                p->hasArea = true;
                KeepText(*p, st.optionText);
            } else {
                if (!ReadNumberAt(text, &n0) || !ReadNumberAt(text, &n1)) return kPpdBadPaperDimension;
                std::int16_t code = 0;
                PageOption* p = PageFor(st.option, &PageOption::hasDimension, &code);
                if (!p) return code;
                p->dimension[0] = n0, p->dimension[1] = n1;
                p->hasDimension = true;
                KeepText(*p, st.optionText);
            }
            return 0;
        }
        case kCustomPageSize:
            if (st.isDefault) return 0;
            info_.customCode = v;
            info_.customSize = true;
            return 0;
        case kParamCustomPageSize: {
            const int which = keywords_.Find(901, st.option);
            if (which == 0) return 0;
            std::string_view words[4];
            int count = 0;
            ForEachWord(v, [&](std::string_view w) {
                if (count < 4) words[count++] = w;
            });
            const std::string_view order = words[0], type = words[1];
            const std::string minimum(words[2]), maximum(words[3]);
            CustomParameterInfo& p = info_.parameters[which - 1];
            p.given = true;
            p.order = Integer(order);
            p.defined = p.order >= 1 && p.order <= 5;
            p.type = keywords_.Find(910, type);
            const char* text = minimum.c_str();
            if (!ReadPpdNumber(text, &p.minimum)) p.minimum = 0;
            text = maximum.c_str();
            if (!ReadPpdNumber(text, &p.maximum) || p.maximum == 0x7FFFFFFF) p.maximum = 0;
            return 0;
        }
        case kMaxMediaWidth: case kMaxMediaHeight: case kScreenFreq: case kScreenAngle: {
            Fixed number;
            if (!Numbers(v.data(), &number, 1)) return kPpdNumberMissing;
            if (k == kMaxMediaWidth) info_.maxMediaWidth = number, info_.hasMaxWidth = true;
            else if (k == kMaxMediaHeight) info_.maxMediaHeight = number, info_.hasMaxHeight = true;
            else if (k == kScreenFreq) info_.screenFreq = number;
            else info_.screenAngle = number;
            return 0;
        }
        case kHwMargins:
            return Numbers(v.data(), info_.hwMargins, 4) ? 0 : kPpdBadHwMargins;
        case kResolution: return optionList(info_.resolution, 0, false);
        case kBitsPerPixel: return optionList(info_.bitsPerPixel, 0, false);
        case kScreenProc: return optionList(info_.screenProc, 0);
        case kZvkCustomHalftone: return optionList(info_.halftones, 0);
        case kColorModel: return optionList(info_.colorModel, 907, false);
        case kZvkPatch: return optionList(info_.patches, 912);
        case kColorSepScreenFreq: case kColorSepScreenAngle: case kColorSepScreenProc: {
            if (!st.hasOption) return 0;
            std::int16_t code = 0;
            SeparationScreen* screen = ScreenFor(st.option, &code);
            if (!screen) return code;
            if (k == kColorSepScreenProc) {
                screen->spotFunction = v;
                return 0;
            }
            Fixed number;
            const char* text = v.data();
            if (!ReadPpdNumber(text, &number)) return kPpdNumberMissing;
            (k == kColorSepScreenFreq ? screen->frequency : screen->angle) = number;
            return 0;
        }
        case kColorSep:
            return 0;
        case kColorSpace:
            if (st.isDefault) info_.defaultColourSpace = keywords_.Find(907, v);
            return 0;
        case kInclude:
            return Include(st);
    }
    return 0;
}

std::int16_t Reader::Parse() {
    if (std::int16_t code = Open(path_)) return code;
    bool first = true;
    Statement st;
    for (;;) {
        const std::int16_t read = ReadStatement(st);
        if (read < 0) break;
        const int index = st.index;
        if (read == kPpdValueTooLong) {
            // Only a keyword that would have been taken stops the file: one
            // taken once already is passed over like an unknown one.
            if (WillApply(index)) return read;
            continue;
        }
        if (read) return read;
        if (first) {
            if (index != kPpdAdobe || stack_.size() != 1) return kPpdNotPpd;
            first = false;
        }
        if (index == 0) continue;
        // "*Include" is a directive of its own and is followed every time.
        if (!TakesOptions(index) && index != kInclude) {
            if (seen_[index]) continue;
            seen_[index] = true;
        }
        if (std::int16_t code = Apply(st)) return code;
    }
    return info_.hasAdobeVersion ? 0 : kPpdNotPpd;
}

template <typename T>
T* RecordAt(Handle pool, std::uint16_t id) {
    const std::int32_t offset = id ? PoolGetTypedRecordOffset(pool, id, 0) : 0;
    return offset ? reinterpret_cast<T*>(DerefHandleAs<std::uint8_t>(pool) + offset) : nullptr;
}

// Where Build puts the record: a pool grown record by record (needed when
// ink names are looked up in it as they are added), or one written in one
// go. Both give the same bytes.
struct PoolSink {
    Handle pool = kNoHandle;
    bool failed = false;
    bool Start() {
        pool = CreatePrinterDescriptionRecord();
        return pool != kNoHandle;
    }
    // Adds text as it is (even empty).
    void AddText(const char* text) {
        if (!PoolAddString(pool, text)) failed = true;
    }
    // A string record of text, none for an empty one.
    std::uint16_t String(const char* text) {
        if (!*text) return 0;
        const std::uint16_t id = PoolAddString(pool, text);
        if (!id) failed = true;
        return id;
    }
    std::uint16_t String(std::string_view text) { return text.empty() ? 0 : String(std::string(text).c_str()); }
    // A zeroed record of T's size.
    template <typename T>
    std::uint16_t Add() {
        std::int32_t offset = 0;
        const std::uint16_t id = PoolAddRecord(pool, sizeof(T), &offset);
        if (!id) failed = true;
        return id;
    }
    template <typename T>
    T* At(std::uint16_t id) {
        return RecordAt<T>(pool, id);
    }
    Handle Finish() {
        if (failed) {
            PoolDispose(pool);
            return kNoHandle;
        }
        CompactPrinterDescriptionRecord(pool);
        return pool;
    }
};

struct BuilderSink {
    PoolBuilder& builder;  // the context's, whose room serves one file after another
    bool Start() {
        builder.Clear();
        std::uint16_t ids[5];
        for (int i = 0; i < 5; ++i) ids[i] = builder.Add(kDescriptionFixedRecordSizes[i]);
        if (builder.Failed()) return false;
        DescriptionDirectory directory{};
        directory.device = ids[1];
        directory.pageSetup = ids[2];
        directory.jobCodeHolder = ids[3];
        directory.featureHolder = ids[4];
        std::memcpy(builder.Data(ids[0]), &directory, sizeof directory);
        return true;
    }
    void AddText(const char* text) {
        const std::size_t length = std::strlen(text);
        if (const std::uint16_t id = builder.Add(static_cast<std::int32_t>(length), kPoolStringType))
            std::memcpy(builder.Data(id), text, length);
    }
    std::uint16_t String(const char* text) { return builder.AddString(text); }
    std::uint16_t String(std::string_view text) { return builder.AddString(text); }
    template <typename T>
    std::uint16_t Add() {
        return builder.Add(sizeof(T));
    }
    template <typename T>
    T* At(std::uint16_t id) {
        return id ? reinterpret_cast<T*>(builder.Data(id)) : nullptr;
    }
    Handle Finish() { return builder.Finish(kDescriptionPoolTag); }
};

// Adds a record of T, filled, linked behind *last (or as *head); 0 on failure.
template <typename T, typename Sink>
std::uint16_t Append(Sink& sink, const T& value, std::uint16_t& head, std::uint16_t& last) {
    const std::uint16_t id = sink.template Add<T>();
    if (!id) return 0;
    std::memcpy(sink.template At<T>(id), &value, sizeof(T));
    if (last) sink.template At<T>(last)->next = id;
    else head = id;
    last = id;
    return id;
}

int ResolutionOf(const std::string& text) {
    const char* p = text.c_str();
    int x = 0, y = 0;
    while (*p >= '0' && *p <= '9') x = std::min(x * 10 + (*p++ - '0'), 32767);
    if (*p == 'x') {
        ++p;
        while (*p >= '0' && *p <= '9') y = std::min(y * 10 + (*p++ - '0'), 32767);
    }
    return std::max(x, y);
}

std::int16_t Reader::Build(Handle* out, std::string* name) {
    // Ink names are found in the pool as they are added: with screens the
    // pool is grown record by record.
    if (!info_.separations.empty()) {
        PoolSink sink;
        return BuildInto(sink, out, name);
    }
    BuilderSink sink{builder_};
    return BuildInto(sink, out, name);
}

template <typename Sink>
std::int16_t Reader::BuildInto(Sink& sink, Handle* out, std::string* name) {
    if (!sink.Start()) return kPpdOutOfMemory;
    std::string description;
    for (const std::string_view candidate :
         {info_.modelName, info_.nickName, info_.shortNickName, info_.product, info_.pcFileName})
        if (!candidate.empty()) {
            description = candidate;
            break;
        }
    if (description.empty()) description = path_;
    MapInPlace(map_, description.data(), description.data() + description.size());
    if (description.size() > 255) description.resize(255);
    sink.AddText(description.c_str());

    const DescriptionDirectory directory = *sink.template At<DescriptionDirectory>(1);
    // Device.
    DescriptionDevice device{};
    device.colourKind = !info_.colorDevice ? kColourKindBlackWhite
                        : (info_.defaultColourSpace == 2 || (info_.extensions & 0x2)) ? kColourKindCmyk
                                                                                     : kColourKindColour;
    const int bits = Integer(info_.bitsPerPixel.defaultName);
    device.bitsPerPixel = static_cast<std::uint8_t>(bits >= 1 && bits <= 255 ? bits : 1);
    const int resolution = ResolutionOf(info_.resolution.defaultName);
    device.resolution = static_cast<std::int16_t>(resolution > 0 ? resolution : 300);
    if (info_.languageLevel > 1) device.flags |= kDeviceLevel2;
    *sink.template At<DescriptionDevice>(directory.device) = device;

    // Page setup.
    DescriptionPageSetup setup{};
    setup.maxMediaWidth = info_.hasMaxWidth ? DescriptionPoints(info_.maxMediaWidth) : 0;
    setup.maxMediaHeight = info_.hasMaxHeight ? DescriptionPoints(info_.maxMediaHeight) : 0;
    bool custom = info_.customSize;
    // A custom size without any parameter lines takes the usual operands,
    // width, height, two offsets and the orientation in that order, with open
    // ranges, as the printing service offers it.
    if (custom && std::none_of(std::begin(info_.parameters), std::end(info_.parameters),
                               [](const CustomParameterInfo& p) { return p.given; }))
        for (int i = 0; i < 5; ++i) {
            info_.parameters[i].defined = true;
            info_.parameters[i].order = i + 1;
            info_.parameters[i].type = keywords_.Find(910, i < 4 ? "points" : "int");
        }
    for (int i = 0; i < 5; ++i) {
        const CustomParameterInfo& p = info_.parameters[i];
        custom = custom && p.defined;
        setup.parameters[i].minimum = p.minimum;
        setup.parameters[i].maximum = p.maximum;
        setup.parameters[i].order = static_cast<std::int8_t>(p.order);
    }
    // Orders that do not name the five operand slots once each cannot be written.
    custom = custom && CustomSizeOrdersValid(setup);
    if (custom) {
        setup.customSize = 1;
        setup.customSizeCode = sink.String(info_.customCode.c_str());
    } else {
        for (CustomSizeParameter& p : setup.parameters) p = CustomSizeParameter{};
    }
    std::vector<const PageOption*>& kept = kept_;
    kept.reserve(info_.pageSizes.size());
    auto areaOf = [](const PageOption& p) {
        return (static_cast<double>(p.area[2]) - p.area[0]) * (static_cast<double>(p.area[3]) - p.area[1]);
    };
    // One size of each name, whatever the case of its letters: names
    // alike but for case are rare, so that only the sizes whose names share
    // a key are compared, with no copy of a name in lower case.
    std::size_t slots = 16;
    while (slots < 2 * info_.pageSizes.size()) slots *= 2;
    std::vector<KeptSlot>& table = room_.keptSlots;
    if (table.size() < slots) table.resize(slots);
    std::memset(static_cast<void*>(table.data()), 0, slots * sizeof(KeptSlot));
    for (const PageOption& p : info_.pageSizes) {
        if (!p.hasSize || !p.hasRegion) continue;
        const std::uint64_t key = CaselessKey(p.name);
        for (std::size_t at = (key >> 32) & (slots - 1);; at = (at + 1) & (slots - 1)) {
            KeptSlot& slot = table[at];
            if (!slot.index) {
                kept.push_back(&p);
                slot = KeptSlot{key, static_cast<std::uint32_t>(kept.size())};
                break;
            }
            const PageOption*& same = kept[slot.index - 1];
            if (slot.key == key && SameButForCase(same->name, p.name)) {
                if (areaOf(p) > areaOf(*same)) same = &p;
                break;
            }
        }
    }
    std::uint16_t head = 0, last = 0;
    for (const PageOption* p : kept) {
        const PageOption* text = p->hasText ? p : nullptr;
        if (!text)
            for (std::size_t i = static_cast<std::size_t>(pagesByName_.Find(p->name)); i;
                 i = info_.pageSizes[i - 1].nextSameName)
                if (info_.pageSizes[i - 1].hasText) {
                    text = &info_.pageSizes[i - 1];
                    break;
                }
        // The strings first, then the record, filled where it lies (zeroed)
        // rather than built aside and copied.
        // A translation went through the character map as it was read.
        const std::uint16_t nameId = text ? sink.String(text->text) : sink.String(Mapped(std::string(p->name)).c_str());
        const std::uint16_t regionId = sink.String(p->regionCode);
        const std::uint16_t sizeId = p->sizeCode != p->regionCode ? sink.String(p->sizeCode) : 0;
        if (const std::uint16_t id = sink.template Add<DescriptionPageSize>()) {
            auto* e = sink.template At<DescriptionPageSize>(id);
            const Fixed llx = p->area[0], lly = p->area[1], urx = p->area[2], ury = p->area[3];
            const Fixed width = p->dimension[0], height = p->dimension[1];
            // Numbers at the limit of what a value holds stay at it when
            // one is taken from another.
            const auto less = [](Fixed a, Fixed b) {
                return static_cast<Fixed>(std::clamp<std::int64_t>(std::int64_t{a} - b, INT32_MIN, INT32_MAX));
            };
            e->paper[0] = DescriptionPoints(-llx);
            e->paper[1] = DescriptionPoints(less(ury, height));
            e->paper[2] = DescriptionPoints(less(width, llx));
            e->paper[3] = DescriptionPoints(ury);
            e->imageable[2] = DescriptionPoints(less(urx, llx));
            e->imageable[3] = DescriptionPoints(less(ury, lly));
            e->turned = (p->flags & 1) && p->number == 0 ? 1 : 0;
            e->name = nameId;
            e->regionCode = regionId;
            e->sizeCode = sizeId;
            if (last) sink.template At<DescriptionPageSize>(last)->next = id;
            else head = id;
            last = id;
        }
        ++setup.pageSizeCount;
    }
    setup.firstPageSize = head;
    *sink.template At<DescriptionPageSetup>(directory.pageSetup) = setup;

    // Features: screen sets and named halftones.
    DescriptionFeatureHolder holder{};
    if (const ListOption* proc = info_.screenProc.Default()) holder.defaultSpotFunction = sink.String(proc->value.c_str());
    *sink.template At<DescriptionFeatureHolder>(directory.featureHolder) = holder;
    std::uint16_t featureHead = 0, featureLast = 0;
    if constexpr (std::is_same_v<Sink, PoolSink>) {
        const Handle pool = sink.pool;
        for (const SeparationSet& set : info_.separations) {
            if (set.frequency <= 14) continue;
            DescriptionFeature f{};
            f.kind = kFeatureScreenSet;
            f.resolution = static_cast<std::int16_t>(set.resolution ? set.resolution : device.resolution);
            f.frequency = static_cast<std::int16_t>(set.frequency);
            std::uint16_t screenHead = 0, screenLast = 0;
            for (const SeparationScreen& screen : set.screens) {
                DescriptionPlateScreen ps{};
                ps.frequency = screen.frequency;
                ps.angle = screen.angle;
                ps.spotFunction = sink.String(screen.spotFunction.c_str());
                ps.namePosition = static_cast<std::uint16_t>(FindOrAddInkName(pool, screen.ink.c_str(), kAddInkName));
                if (ps.namePosition == 0 && !screen.ink.empty()) sink.failed = true;
                ps.plate = static_cast<std::int16_t>(screen.inkPosition >= 1 && screen.inkPosition <= 4 ? screen.inkPosition - 1 : -1);
                if (!Append(sink, ps, screenHead, screenLast)) sink.failed = true;
            }
            f.link = screenHead;
            if (!Append(sink, f, featureHead, featureLast)) sink.failed = true;
        }
    }
    for (const ListOption& o : info_.halftones.options) {
        if (o.value.empty()) continue;
        DescriptionFeature f{};
        f.kind = kFeatureHalftone;
        f.name = sink.String(Mapped(o.name).c_str());
        f.link = sink.String(o.value.c_str());
        Append(sink, f, featureHead, featureLast);
    }
    sink.template At<DescriptionFeatureHolder>(directory.featureHolder)->firstFeature = featureHead;

    // Job code by section.
    std::uint16_t codeHead = 0, codeLast = 0;
    for (const ListOption& o : info_.patches.options) {
        if (o.value.empty() || o.position < 1 || o.position > 8) continue;
        DescriptionJobCode c{};
        c.kind = static_cast<std::uint8_t>(o.position);
        c.code = sink.String(o.value.c_str());
        Append(sink, c, codeHead, codeLast);
    }
    sink.template At<DescriptionJobCodeHolder>(directory.jobCodeHolder)->first = codeHead;

    const Handle pool = sink.Finish();
    if (pool == kNoHandle) return kPpdOutOfMemory;
    *out = pool;
    *name = std::move(description);
    return 0;
}

// ---- The reader context -------------------------------------------------------------

struct ReaderContext {
    int references = 0;
    Handle table = kNoHandle;  // the keyword table the groups were parsed from
    KeywordGroups groups;
    std::string spare;  // the room of the last main file's text
    WordTable pages;        // the readers' table of page size names
    TextStore store;        // the readers' store of page size texts
    PoolBuilder builder;    // the readers' room for the records they build
    ReaderRoom room;
};

ReaderContext& Context() {
    static ReaderContext context;
    return context;
}

}  // namespace

bool ReadPpdNumber(const char*& text, Fixed* value) { return ReadNumberAt(text, value); }

void RetainPpdReader() { ++Context().references; }

void ReleasePpdReader() {
    ReaderContext& c = Context();
    if (c.references > 0 && --c.references == 0) {
        c.groups = KeywordGroups{};
        c.table = kNoHandle;
        std::string().swap(c.spare);
        c.pages = WordTable{};
        c.store = TextStore{};
        c.builder = PoolBuilder{};
        c.room = ReaderRoom{};
    }
}

std::int16_t ReadPpdFileAtPath(const std::string& path, PpdReadResult& result, Handle* keywordTable) {
    result = PpdReadResult{};
    ReaderContext& context = Context();
    RetainPpdReader();
    Handle table = keywordTable ? *keywordTable : kNoHandle;
    if (table == kNoHandle) {
        table = LoadResourceByType(kKeywordTableType, 1);
        if (keywordTable) *keywordTable = table;
    }
    if (table != context.table || context.groups.groups.empty()) {
        context.groups = KeywordGroups{};
        context.table = kNoHandle;
        if (table == kNoHandle || !ParseKeywordTable(table, context.groups)) {
            ReleasePpdReader();
            return result.code = kPpdOutOfMemory;
        }
        context.table = table;
    }
    std::int16_t code = 0;
    {
        // Ended before the release, which may free the room it gives back.
        Reader reader(context.groups, path, &context.spare, context.pages, context.store, context.builder,
                      context.room);
        code = reader.Parse();
        if (code == 0) code = reader.Build(&result.record, &result.name);
        result.code = code;
        result.version = code == 0 ? reader.FileVersion() : reader.Line();
    }
    ReleasePpdReader();
    return code;
}

std::int16_t ReadPpdFile(const char* folderList, std::int16_t folderIndex, const char* fileName,
                         PpdReadResult& result, Handle* keywordTable) {
    return ReadPpdFileAtPath(MakePpdPath(folderList, folderIndex, fileName), result, keywordTable);
}
