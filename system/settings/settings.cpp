// The settings store: a text file of keys and values.
//
//   VENNAR SETTINGS 1
//   [HKEY_CURRENT_USER\Software\Maker\Program\Preferences]
//   "MeltSpeed"=dword:00000005
//   "Name"="text, with \\, \" and \xNN escapes"
//   "Blob"=hex(3):01,02,03
//
// Text values are written as text when their data is exactly the text and
// its terminator; anything else is written as bytes, so every value reads
// back as it was stored.
#include "system/settings/settings.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <strings.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sys {
namespace {

struct Value {
    std::string name;
    std::uint32_t type = kSettingNone;
    std::vector<std::uint8_t> data;
};

struct Node {
    std::string name;
    std::vector<Value> values;
    std::vector<std::unique_ptr<Node>> children;

    Node* Child(const std::string& childName) {
        for (auto& child : children)
            if (strcasecmp(child->name.c_str(), childName.c_str()) == 0) return child.get();
        return nullptr;
    }
    Value* FindValue(const std::string& valueName) {
        for (auto& value : values)
            if (strcasecmp(value.name.c_str(), valueName.c_str()) == 0) return &value;
        return nullptr;
    }
};

struct OpenKey {
    SettingsKey root;
    std::vector<std::string> path;
};

struct Store {
    Node currentUser{"HKEY_CURRENT_USER", {}, {}};
    Node localMachine{"HKEY_LOCAL_MACHINE", {}, {}};
    std::map<SettingsKey, OpenKey> keys;
    SettingsKey nextKey = 1;
    std::string loadedPath;
    struct stat loaded {};
    bool hasLoaded = false;
    long failAfterBytes = -1;
};

Store& TheStore() {
    static Store store;
    return store;
}

std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t slash = path.find('\\', start);
        if (slash == std::string::npos) slash = path.size();
        if (slash > start) parts.push_back(path.substr(start, slash - start));
        start = slash + 1;
    }
    return parts;
}

Node* RootNode(Store& store, SettingsKey root) {
    if (root == kSettingsCurrentUser) return &store.currentUser;
    if (root == kSettingsLocalMachine) return &store.localMachine;
    return nullptr;
}

// The root and path of a key handle or root.
bool Resolve(SettingsKey key, OpenKey& out) {
    Store& store = TheStore();
    if (key == kSettingsCurrentUser || key == kSettingsLocalMachine) {
        out = OpenKey{key, {}};
        return true;
    }
    auto it = store.keys.find(key);
    if (it == store.keys.end()) return false;
    out = it->second;
    return true;
}

Node* Walk(Node* node, const std::vector<std::string>& path, bool create) {
    for (const auto& part : path) {
        Node* child = node->Child(part);
        if (!child) {
            if (!create) return nullptr;
            node->children.push_back(std::make_unique<Node>());
            child = node->children.back().get();
            child->name = part;
        }
        node = child;
    }
    return node;
}

// Text escaping: printable ASCII as it stands, the rest as \xNN.
std::string Escape(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\\' || c == '"') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char code[8];
            std::snprintf(code, sizeof code, "\\x%02X", c);
            out += code;
        }
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted, escaped text starting at line[at] == '"'; at moves past it.
bool Unquote(const std::string& line, std::size_t& at, std::string& text) {
    if (at >= line.size() || line[at] != '"') return false;
    text.clear();
    for (++at; at < line.size(); ++at) {
        char c = line[at];
        if (c == '"') {
            ++at;
            return true;
        }
        if (c != '\\') {
            text += c;
            continue;
        }
        if (++at >= line.size()) return false;
        if (line[at] == 'x' && at + 2 < line.size() && HexDigit(line[at + 1]) >= 0 && HexDigit(line[at + 2]) >= 0) {
            text += static_cast<char>(HexDigit(line[at + 1]) * 16 + HexDigit(line[at + 2]));
            at += 2;
        } else {
            text += line[at];
        }
    }
    return false;
}

bool IsPlainText(const Value& value) {
    if (value.type != kSettingString && value.type != kSettingExpandString) return false;
    if (value.data.empty() || value.data.back() != 0) return false;
    return std::memchr(value.data.data(), 0, value.data.size() - 1) == nullptr;
}

void Serialize(const Node& node, const std::string& path, std::string& out) {
    out += "[" + Escape(path) + "]\n";
    for (const auto& value : node.values) {
        out += "\"" + Escape(value.name) + "\"=";
        char buffer[32];
        if (value.type == kSettingNumber && value.data.size() == 4) {
            std::uint32_t number;
            std::memcpy(&number, value.data.data(), 4);
            std::snprintf(buffer, sizeof buffer, "dword:%08x", number);
            out += buffer;
        } else if (IsPlainText(value)) {
            std::string text(value.data.begin(), value.data.end() - 1);
            if (value.type == kSettingExpandString) out += "expand:";
            out += "\"" + Escape(text) + "\"";
        } else {
            std::snprintf(buffer, sizeof buffer, "hex(%u):", value.type);
            out += buffer;
            for (std::size_t i = 0; i < value.data.size(); ++i) {
                std::snprintf(buffer, sizeof buffer, i ? ",%02x" : "%02x", value.data[i]);
                out += buffer;
            }
        }
        out += "\n";
    }
    for (const auto& child : node.children) Serialize(*child, path + "\\" + child->name, out);
}

std::string SerializeStore(const Store& store) {
    std::string out = "VENNAR SETTINGS 1\n";
    Serialize(store.currentUser, store.currentUser.name, out);
    Serialize(store.localMachine, store.localMachine.name, out);
    return out;
}

bool ParseValue(const std::string& line, Value& value) {
    std::size_t at = 0;
    if (!Unquote(line, at, value.name) || at >= line.size() || line[at] != '=') return false;
    std::string rest = line.substr(at + 1);
    if (rest.compare(0, 6, "dword:") == 0) {
        char* end = nullptr;
        unsigned long number = std::strtoul(rest.c_str() + 6, &end, 16);
        if (end == rest.c_str() + 6 || number > 0xFFFFFFFFul) return false;
        std::uint32_t n = static_cast<std::uint32_t>(number);
        value.type = kSettingNumber;
        value.data.assign(reinterpret_cast<std::uint8_t*>(&n), reinterpret_cast<std::uint8_t*>(&n) + 4);
        return true;
    }
    std::size_t textAt = 0;
    value.type = kSettingString;
    if (rest.compare(0, 7, "expand:") == 0) {
        value.type = kSettingExpandString;
        textAt = 7;
    }
    if (textAt < rest.size() && rest[textAt] == '"') {
        std::string text;
        if (!Unquote(rest, textAt, text)) return false;
        value.data.assign(text.begin(), text.end());
        value.data.push_back(0);
        return true;
    }
    if (rest.compare(0, 4, "hex(") != 0) return false;
    char* end = nullptr;
    unsigned long type = std::strtoul(rest.c_str() + 4, &end, 10);
    if (!end || end[0] != ')' || end[1] != ':') return false;
    value.type = static_cast<std::uint32_t>(type);
    value.data.clear();
    for (const char* p = end + 2; *p;) {
        int high = HexDigit(p[0]), low = high >= 0 ? HexDigit(p[1]) : -1;
        if (low < 0) return false;
        value.data.push_back(static_cast<std::uint8_t>(high * 16 + low));
        p += 2;
        if (*p == ',') ++p;
    }
    return true;
}

void ParseStore(Store& store, const std::string& text) {
    store.currentUser.values.clear();
    store.currentUser.children.clear();
    store.localMachine.values.clear();
    store.localMachine.children.clear();
    Node* node = nullptr;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '[' && line.back() == ']') {
            // Unescape the path as a quoted text.
            std::string quoted = "\"" + line.substr(1, line.size() - 2) + "\"";
            std::size_t at = 0;
            std::string path;
            node = nullptr;
            if (!Unquote(quoted, at, path)) continue;
            std::vector<std::string> parts = SplitPath(path);
            if (parts.empty()) continue;
            Node* root = strcasecmp(parts[0].c_str(), "HKEY_CURRENT_USER") == 0    ? &store.currentUser
                         : strcasecmp(parts[0].c_str(), "HKEY_LOCAL_MACHINE") == 0 ? &store.localMachine
                                                                                   : nullptr;
            if (!root) continue;
            parts.erase(parts.begin());
            node = Walk(root, parts, true);
            continue;
        }
        Value value;
        if (node && line[0] == '"' && ParseValue(line, value)) {
            if (Value* existing = node->FindValue(value.name))
                *existing = std::move(value);
            else
                node->values.push_back(std::move(value));
        }
    }
}

// Re-reads the store when its file changed since it was last read.
void Refresh(Store& store) {
    std::string path = GetSettingsFilePath();
    struct stat info {};
    bool exists = stat(path.c_str(), &info) == 0;
    if (store.hasLoaded && store.loadedPath == path && exists &&
        info.st_mtim.tv_sec == store.loaded.st_mtim.tv_sec && info.st_mtim.tv_nsec == store.loaded.st_mtim.tv_nsec &&
        info.st_size == store.loaded.st_size && info.st_ino == store.loaded.st_ino)
        return;
    std::string text;
    if (exists) {
        if (FILE* file = std::fopen(path.c_str(), "rb")) {
            char buffer[8192];
            std::size_t got;
            while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
            std::fclose(file);
        }
    }
    ParseStore(store, text);
    store.loadedPath = path;
    store.loaded = info;
    store.hasLoaded = exists;
}

// Writes the store to a temporary file beside it and renames it into place.
long Save(Store& store) {
    std::string path = GetSettingsFilePath();
    std::string temporary = path + ".XXXXXX";
    std::vector<char> name(temporary.begin(), temporary.end());
    name.push_back(0);
    int fd = mkstemp(name.data());
    if (fd < 0) return kSettingsWriteFault;
    std::string text = SerializeStore(store);
    std::size_t limit = text.size();
    bool failing = store.failAfterBytes >= 0;
    if (failing) limit = std::min<std::size_t>(limit, static_cast<std::size_t>(store.failAfterBytes));
    store.failAfterBytes = -1;
    std::size_t done = 0;
    while (done < limit) {
        ssize_t put = write(fd, text.data() + done, limit - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            break;
        }
        done += static_cast<std::size_t>(put);
    }
    bool ok = !failing && done == text.size() && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(name.data(), path.c_str()) != 0) {
        unlink(name.data());
        return kSettingsWriteFault;
    }
    stat(path.c_str(), &store.loaded);
    store.loadedPath = path;
    store.hasLoaded = true;
    return kSettingsOk;
}

// Changes of the store run under a lock shared by every process, on the
// store as it is on disk at that moment.
template <typename Change>
long ChangeStore(Change change) {
    Store& store = TheStore();
    std::string lockPath = GetConfigurationFolder() + "/settings.lock";
    int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock >= 0) flock(lock, LOCK_EX);
    Refresh(store);
    long result = change(store);
    if (result == kSettingsOk) {
        result = Save(store);
        if (result != kSettingsOk) {
            store.hasLoaded = false;  // the change is not on disk: read the store again
            Refresh(store);
        }
    }
    if (lock >= 0) close(lock);
    return result;
}

Node* FindNode(Store& store, SettingsKey key, bool create = false) {
    OpenKey open;
    if (!Resolve(key, open)) return nullptr;
    Node* root = RootNode(store, open.root);
    return root ? Walk(root, open.path, create) : nullptr;
}

}  // namespace

std::string GetConfigurationFolder() {
    std::string base;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) {
        base = xdg;
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        base = std::string(home) + "/.config";
    } else {
        base = "/tmp";
    }
    mkdir(base.c_str(), 0700);
    std::string folder = base + "/vennar";
    mkdir(folder.c_str(), 0700);
    return folder;
}

std::string GetSettingsFilePath() { return GetConfigurationFolder() + "/settings.txt"; }

long OpenSettingsKey(SettingsKey parent, const std::string& path, bool, SettingsKey* key) {
    if (!key) return kSettingsBadParameter;
    *key = 0;
    Store& store = TheStore();
    Refresh(store);
    OpenKey open;
    if (!Resolve(parent, open)) return kSettingsInvalidHandle;
    for (auto& part : SplitPath(path)) open.path.push_back(part);
    Node* root = RootNode(store, open.root);
    if (!root || !Walk(root, open.path, false)) return kSettingsNotFound;
    *key = store.nextKey++;
    store.keys[*key] = open;
    return kSettingsOk;
}

long CreateSettingsKey(SettingsKey parent, const std::string& path, SettingsKey* key) {
    if (!key) return kSettingsBadParameter;
    *key = 0;
    OpenKey open;
    if (!Resolve(parent, open)) return kSettingsInvalidHandle;
    for (auto& part : SplitPath(path)) open.path.push_back(part);
    Store& store = TheStore();
    Refresh(store);
    Node* root = RootNode(store, open.root);
    if (!root) return kSettingsInvalidHandle;
    if (!Walk(root, open.path, false)) {
        long result = ChangeStore([&](Store& s) {
            Walk(RootNode(s, open.root), open.path, true);
            return kSettingsOk;
        });
        if (result != kSettingsOk) return result;
    }
    *key = store.nextKey++;
    store.keys[*key] = open;
    return kSettingsOk;
}

long CloseSettingsKey(SettingsKey key) {
    if (key == kSettingsCurrentUser || key == kSettingsLocalMachine) return kSettingsOk;
    return TheStore().keys.erase(key) ? kSettingsOk : kSettingsInvalidHandle;
}

long QuerySettingsValue(SettingsKey key, const std::string& name, std::uint32_t* type, void* data,
                        std::uint32_t* size) {
    Store& store = TheStore();
    Refresh(store);
    OpenKey open;
    if (!Resolve(key, open)) return kSettingsInvalidHandle;
    Node* node = FindNode(store, key);
    if (!node) return kSettingsNotFound;
    Value* value = node->FindValue(name);
    if (!value) return kSettingsNotFound;
    if (type) *type = value->type;
    std::uint32_t needed = static_cast<std::uint32_t>(value->data.size());
    if (!size) return data ? kSettingsBadParameter : kSettingsOk;
    if (!data) {
        *size = needed;
        return kSettingsOk;
    }
    if (*size < needed) {
        *size = needed;
        return kSettingsMoreData;
    }
    if (needed) std::memcpy(data, value->data.data(), needed);
    *size = needed;
    return kSettingsOk;
}

long SetSettingsValue(SettingsKey key, const std::string& name, std::uint32_t type, const void* data,
                      std::uint32_t size) {
    OpenKey open;
    if (!Resolve(key, open)) return kSettingsInvalidHandle;
    if (size > 0 && !data) return kSettingsBadParameter;
    auto* bytes = static_cast<const std::uint8_t*>(data);
    return ChangeStore([&](Store& store) {
        Node* node = Walk(RootNode(store, open.root), open.path, false);
        if (!node) return kSettingsNotFound;  // deleted meanwhile
        Value* value = node->FindValue(name);
        if (!value) {
            node->values.push_back(Value{name, kSettingNone, {}});
            value = &node->values.back();
        }
        value->type = type;
        value->data.assign(bytes, bytes + size);
        return kSettingsOk;
    });
}

long DeleteSettingsValue(SettingsKey key, const std::string& name) {
    OpenKey open;
    if (!Resolve(key, open)) return kSettingsInvalidHandle;
    return ChangeStore([&](Store& store) {
        Node* node = Walk(RootNode(store, open.root), open.path, false);
        if (!node) return kSettingsNotFound;
        for (auto it = node->values.begin(); it != node->values.end(); ++it)
            if (strcasecmp(it->name.c_str(), name.c_str()) == 0) {
                node->values.erase(it);
                return kSettingsOk;
            }
        return kSettingsNotFound;
    });
}

long DeleteSettingsKey(SettingsKey key, const std::string& path) {
    OpenKey open;
    if (!Resolve(key, open)) return kSettingsInvalidHandle;
    std::vector<std::string> parts = SplitPath(path);
    if (parts.empty()) return kSettingsBadParameter;
    std::string last = parts.back();
    parts.pop_back();
    for (auto& part : parts) open.path.push_back(part);
    return ChangeStore([&](Store& store) {
        Node* parent = Walk(RootNode(store, open.root), open.path, false);
        if (!parent) return kSettingsNotFound;
        for (auto it = parent->children.begin(); it != parent->children.end(); ++it)
            if (strcasecmp((*it)->name.c_str(), last.c_str()) == 0) {
                parent->children.erase(it);
                return kSettingsOk;
            }
        return kSettingsNotFound;
    });
}

long EnumerateSettingsKeys(SettingsKey key, std::uint32_t index, std::string* name) {
    Store& store = TheStore();
    Refresh(store);
    Node* node = FindNode(store, key);
    if (!node) return kSettingsNotFound;
    if (index >= node->children.size()) return kSettingsNoMoreItems;
    if (name) *name = node->children[index]->name;
    return kSettingsOk;
}

long EnumerateSettingsValues(SettingsKey key, std::uint32_t index, std::string* name) {
    Store& store = TheStore();
    Refresh(store);
    Node* node = FindNode(store, key);
    if (!node) return kSettingsNotFound;
    if (index >= node->values.size()) return kSettingsNoMoreItems;
    if (name) *name = node->values[index].name;
    return kSettingsOk;
}

void FailNextSettingsWrite(std::size_t bytes) { TheStore().failAfterBytes = static_cast<long>(bytes); }

}  // namespace sys
