// Checked access to the records of a folder database, shared by the
// catalogue and its update. A record is read into a copy and written back,
// never addressed in place (the pool moves as it grows); a read fails for an
// id that is not a live record of the pool, for a string record, and for a
// record shorter than the structure.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "platform/record_pool.h"
#include "plugins/folder_catalogue.h"

namespace folder_db {

// Record 1 is the header: a link to it is never a folder, file type, group or item.
template <typename T>
bool ReadableAs(std::uint16_t id) {
    return id != 0 && (std::is_same_v<T, FolderDbHeader> || id != 1);
}

template <typename T>
bool Read(Handle database, std::uint16_t id, T* out) {
    if (database == kNoHandle || !ReadableAs<T>(id)) return false;
    std::int32_t offset = 0;
    const std::int32_t size = PoolGetRecordSize(database, id, &offset);
    if (size < static_cast<std::int32_t>(sizeof(T)) || offset <= 0) return false;
    if (PoolGetRecordType(database, id) == kPoolStringType) return false;
    std::memcpy(out, DerefHandleAs<std::uint8_t>(database) + offset, sizeof(T));
    return true;
}

template <typename T>
bool Write(Handle database, std::uint16_t id, const T& value) {
    if (database == kNoHandle || !ReadableAs<T>(id)) return false;
    std::int32_t offset = 0;
    const std::int32_t size = PoolGetRecordSize(database, id, &offset);
    if (size < static_cast<std::int32_t>(sizeof(T)) || offset <= 0) return false;
    if (PoolGetRecordType(database, id) == kPoolStringType) return false;
    std::memcpy(DerefHandleAs<std::uint8_t>(database) + offset, &value, sizeof(T));
    return true;
}

template <typename T>
std::uint16_t Add(Handle database, const T& value) {
    std::int32_t offset = 0;
    const std::uint16_t id = PoolAddRecord(database, static_cast<std::int32_t>(sizeof(T)), &offset);
    if (id == 0) return 0;
    std::memcpy(DerefHandleAs<std::uint8_t>(database) + offset, &value, sizeof(T));
    return id;
}

inline bool ReadHeader(Handle database, FolderDbHeader* header) { return Read(database, 1, header); }
inline bool WriteHeader(Handle database, const FolderDbHeader& header) { return Write(database, 1, header); }

// The most steps a walk along one list may take: a sound list visits each
// id at most once.
inline std::int32_t WalkLimit(Handle database) {
    PoolHeader pool{};
    if (database == kNoHandle || GetHandleSize(database) < static_cast<std::int32_t>(sizeof pool)) return 0;
    std::memcpy(&pool, DerefHandle(database), sizeof pool);
    return pool.highestId;
}

// A string record's text ("" for id 0 or an id that is no string).
inline std::string String(Handle database, std::uint16_t id) {
    if (id == 0 || PoolGetRecordType(database, id) != kPoolStringType) return {};
    std::int32_t offset = 0;
    const std::int32_t size = PoolGetRecordSize(database, id, &offset);
    if (size <= 0 || offset <= 0) return {};
    const char* text = reinterpret_cast<const char*>(DerefHandleAs<std::uint8_t>(database) + offset);
    return std::string(text, static_cast<std::size_t>(size));
}

inline char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

inline int CompareNoCase(const std::string& a, const std::string& b) {
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(Lower(a[i])), y = static_cast<unsigned char>(Lower(b[i]));
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Copies text into out, cut to maxLength - 1 characters; false when out is
// null or there is no room even for the terminator.
inline bool CopyOut(const std::string& text, std::int32_t maxLength, char* out) {
    if (!out || maxLength < 1) return false;
    const std::size_t n = std::min(text.size(), static_cast<std::size_t>(maxLength - 1));
    std::memcpy(out, text.data(), n);
    out[n] = 0;
    return true;
}

// The name in a fixed field, which may lack its terminator in a damaged file.
template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The level slot of the catalogue entry that holds this database as its
// current, innermost copy; false otherwise.
bool FindCurrentLevel(Handle database, std::int32_t* entry, FolderDbLevelSlot* slot, std::int32_t* level);

// The folder's full path as FolderDbGetFolderInfo gives it ("" when none).
std::string FolderPath(Handle database, std::uint16_t folder);

}  // namespace folder_db
