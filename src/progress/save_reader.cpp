// The reader half of the codec: parses the record grammar, collects the objects by id, then
// resolves the root record's members to build a PlayerProgress.
#include <array>
#include <map>
#include <set>
#include <string_view>

#include "progress/nrbf.h"
#include "progress/save_codec.h"

namespace Assets::Scripts::Utils {
namespace {

using namespace nrbf;

// Any version of the core library is accepted between the head and the closing brackets.
bool isIntListClass(std::string_view name) {
    constexpr std::string_view head = "System.Collections.Generic.List`1[[System.Int32,";
    constexpr std::string_view tail = "]]";
    // The length test comes first so that the subtraction in the substr call below cannot wrap
    // around.
    if (name.size() < head.size() + tail.size() || !name.starts_with(head) || !name.ends_with(tail))
        return false;
    // What remains between head and tail is the assembly text. A bracket in it would mean a second
    // type argument or a nested type, as in "x],[System.String, y", so such a name is refused even
    // though both of its ends match.
    std::string_view assembly = name.substr(head.size(), name.size() - head.size() - tail.size());
    return assembly.find_first_of("[]") == std::string_view::npos;
}

// Text from the file made safe for a log line.
std::string quoted(std::string_view text) {
    std::string out = "'";
    // At most 80 bytes are shown, and each byte outside printable ASCII becomes '?', so a line
    // break or control code in the file cannot split or garble a message. Bytes from 0x80 up fail
    // one of the two comparisons whether char is signed or unsigned.
    for (size_t k = 0; k < text.size() && k < 80; ++k)
        out += (text[k] >= 0x20 && text[k] < 0x7F) ? text[k] : '?';
    if (text.size() > 80) out += "...";
    return out + "'";
}

// The kinds of object a save holds.
enum class Kind { String, Progress, List, Array };

// The phrases carry their own article because they are dropped straight into messages such as
// "found a string where a list of Int32 belongs".
const char* kindName(Kind kind) {
    switch (kind) {
        case Kind::String:
            return "a string";
        case Kind::Progress:
            return "a PlayerProgress record";
        case Kind::List:
            return "a list of Int32";
        case Kind::Array:
            return "an Int32 array";
    }
    return "?";
}

// A member that holds an object: null, or the id of an object met inline or referenced; ids are
// resolved once the whole stream has been read, since a reference may come before its object.
struct Link {
    bool null = true;
    // Filled the same way for an inline object (its own id) and for a reference (the id it names),
    // so build() need not know which form the file used. Meaningless while null is true.
    int32_t id = 0;
    size_t at = 0;  // where the member's value starts, for messages
};

// One struct serves all four kinds, and only the fields marked for its kind hold anything. Check
// kind before reading the rest, as resolve() does.
struct Object {
    Kind kind = Kind::String;
    size_t at = 0;                  // where its record starts
    std::string text;               // String
    std::vector<int32_t> ints;      // Array
    Link name, stars;               // Progress: Name, LevelsStars
    int32_t level = 0;              // Progress: Level
    Link items;                     // List: _items
    int32_t size = 0, version = 0;  // List: _size, _version
    // Where the value of _size starts, kept because its range can be checked only in build(), once
    // the element array is known.
    size_t sizeAt = 0;
};

// The members of one class record: which field each member in file order fills.
struct Layout {
    Kind kind = Kind::Progress;
    // field[m] is the index into the rule table for the m-th member in the file. A record that
    // lists LevelsStars, Name, Level gets {2, 0, 1}, and its values are then read in that order.
    std::array<int, 3> field{};
};

// What a class's three members must be called and declared as.
struct FieldRule {
    std::string_view name;
    BinaryType type;  // for PrimitiveArray and Primitive the element type is Int32
};
// The position in this table is the field number that readMemberValues tests as 0, 1 and 2.
// Reordering the entries here without changing that method would put values into the wrong fields.
constexpr std::array<FieldRule, 3> ProgressFields{
    {{"Name", String}, {"Level", Primitive}, {"LevelsStars", SystemClass}}};
// The same numbering rule holds here: 0 is _items, 1 is _size and 2 is _version.
constexpr std::array<FieldRule, 3> ListFields{
    {{"_items", PrimitiveArray}, {"_size", Primitive}, {"_version", Primitive}}};

// A single forward pass followed by a lookup phase. run() checks the header, reads records until
// the end marker while filling _objects, and only then calls build() to follow the links. The
// first failure ends the parse, so a half-read object never reaches the result. An instance parses
// once, since neither the position nor the maps are reset.
class Parser {
public:
    // The bytes are viewed, not copied, so the buffer must outlive the parser.
    explicit Parser(std::span<const uint8_t> bytes) : _bytes(bytes) {}

    std::optional<PlayerProgress> run();
    // Empty until something fails. The reference is valid only as long as the parser, which is why
    // decodeProgress copies the text out.
    const std::string& error() const { return _error; }

private:
    // Reading; each returns false after recording where and what went wrong.
    bool fail(size_t at, const std::string& what);
    // Cannot wrap: every step that moves _pos forward first checks that this many bytes remain.
    size_t left() const { return _bytes.size() - _pos; }
    bool u8(uint8_t& v, const char* what);
    bool i32(int32_t& v, const char* what);
    bool lengthPrefixed(std::string& s, const char* what);

    bool readHeader(int32_t& root);
    bool readLibrary();
    bool readObject(uint8_t type, size_t at, const Kind* expected, int32_t* id);
    bool readClass(uint8_t type, size_t at, const Kind* expected, int32_t* id);
    bool readLayout(uint8_t type, Layout& layout);
    bool readMemberValues(const Layout& layout, Object& object);
    bool readLink(Link& link, Kind expected);
    bool keep(int32_t id, Object object);

    const Object* resolve(const Link& link, Kind kind, const char* member);
    std::optional<PlayerProgress> build(int32_t root);

    std::span<const uint8_t> _bytes;
    size_t _pos = 0;
    std::string _error;
    std::map<int32_t, Object> _objects;
    // Only records that spell out their members are entered here. A ClassWithId record borrows a
    // layout but adds none, so a later record must name the declaring object and not another
    // borrower.
    std::map<int32_t, Layout> _layouts;  // by the id of the object whose record declared them
    std::set<int32_t> _libraries;
};

// Keeps only the first message, which is the one closest to the cause. It returns false every time
// so that a reader can report and give up in one return statement.
bool Parser::fail(size_t at, const std::string& what) {
    if (_error.empty()) _error = "byte " + std::to_string(at) + ": " + what;
    return false;
}

bool Parser::u8(uint8_t& v, const char* what) {
    if (left() < 1) return fail(_pos, std::string("file ends in ") + what);
    v = _bytes[_pos++];
    return true;
}

bool Parser::i32(int32_t& v, const char* what) {
    // Checked for all four bytes at once, so a cut value leaves _pos at its start and the message
    // points there.
    if (left() < 4) return fail(_pos, std::string("file ends in ") + what);
    uint32_t u = 0;
    // Assembles the value with the lowest byte first, whatever the byte order of the machine: 2C
    // 01 00 00 gives 0x2C + 0x01 * 256 = 300. The work is done unsigned so that shifting into the
    // top bit is well defined.
    for (int k = 0; k < 4; ++k) u |= uint32_t{_bytes[_pos + k]} << (8 * k);
    v = static_cast<int32_t>(u);
    _pos += 4;
    return true;
}

bool Parser::lengthPrefixed(std::string& s, const char* what) {
    size_t start = _pos;
    uint32_t length = 0;
    // At most five 7-bit groups, and the fifth may only hold the top bits of a 31-bit length.
    for (int k = 0;; ++k) {
        uint8_t b = 0;
        if (!u8(b, what)) return false;
        // The mask covers the continuation bit as well as the excess value bits, so a fifth byte
        // that asks for a sixth is refused here. This is what bounds the loop, and it keeps the
        // length within 4 * 7 + 3 = 31 bits.
        if (k == 4 && (b & 0xF8) != 0)
            return fail(start, std::string("length prefix of ") + what + " is out of range");
        // Low groups come first: AC 02 gives 0x2C + (2 << 7) = 44 + 256 = 300.
        length |= uint32_t{b & 0x7Fu} << (7 * k);
        if ((b & 0x80) == 0) break;
    }
    // Must precede the assign, which would otherwise read past the buffer and could allocate up to
    // 2 GB on the word of a damaged prefix.
    if (length > left())
        return fail(start, std::string(what) + " is " + std::to_string(length) +
                               " bytes long but only " + std::to_string(left()) + " are left");
    s.assign(reinterpret_cast<const char*>(_bytes.data() + _pos), length);
    _pos += length;
    return true;
}

bool Parser::readHeader(int32_t& root) {
    uint8_t type = 0;
    if (!u8(type, "the header")) return false;
    if (type != SerializedStreamHeader)
        return fail(0, "record type " + std::to_string(type) +
                           ", expected the serialization header (0): not a save file");
    int32_t headerId = 0, major = 0, minor = 0;
    // The header id is read only to step over it. The root id is kept unchecked, because its
    // object has not been read yet; build() looks it up at the end.
    if (!i32(root, "the header") || !i32(headerId, "the header") || !i32(major, "the header") ||
        !i32(minor, "the header"))
        return false;
    // Offset 9 is where the major version starts: one type byte, then the root id and the header
    // id at four bytes each.
    if (major != 1 || minor != 0)
        return fail(9, "format version " + std::to_string(major) + "." + std::to_string(minor) +
                           ", expected 1.0");
    return true;
}

bool Parser::readLibrary() {
    size_t at = _pos;
    int32_t id = 0;
    std::string name;
    if (!i32(id, "a library record") || !lengthPrefixed(name, "the library name")) return false;
    // Only the id is remembered, so that later class records can be checked against it. The name
    // is read to move past it.
    if (!_libraries.insert(id).second)
        return fail(at, "library id " + std::to_string(id) + " is defined twice");
    return true;
}

bool Parser::keep(int32_t id, Object object) {
    // Taken before the move so the message does not depend on an object that has been given away.
    size_t at = object.at;
    // Ids must be unique across all kinds, since a link carries nothing but the number. A
    // duplicate fails the load rather than letting one object silently replace another.
    if (!_objects.emplace(id, std::move(object)).second)
        return fail(at, "object id " + std::to_string(id) + " is defined twice");
    return true;
}

// One object record; `expected` is the kind a member declared, or null at the top level.
bool Parser::readObject(uint8_t type, size_t at, const Kind* expected, int32_t* id) {
    int32_t own = 0;
    Object object;
    object.at = at;
    switch (type) {
        case ClassWithId:
        case SystemClassWithMembersAndTypes:
        case ClassWithMembersAndTypes:
            return readClass(type, at, expected, id);
        case BinaryObjectString:
            object.kind = Kind::String;
            if (!i32(own, "a string record") || !lengthPrefixed(object.text, "a string"))
                return false;
            break;
        case ArraySinglePrimitive: {
            object.kind = Kind::Array;
            int32_t length = 0;
            uint8_t element = 0;
            if (!i32(own, "an array record") || !i32(length, "an array record") ||
                !u8(element, "an array record"))
                return false;
            // Offsets within this record: the type byte is at 0, the id at 1, the length at 5 and
            // the element type at 9.
            if (element != Int32Type)
                return fail(at + 9, "array element type " + std::to_string(element) +
                                        ", expected Int32 (8)");
            // Checked against the bytes left before anything is allocated.
            if (length < 0 || static_cast<size_t>(length) > left() / 4)
                return fail(at + 5, "array length " + std::to_string(length) +
                                        " does not fit in the " + std::to_string(left()) +
                                        " bytes left");
            // A length of zero is valid and leaves the vector empty.
            object.ints.resize(static_cast<size_t>(length));
            for (int32_t& v : object.ints)
                if (!i32(v, "an array")) return false;
            break;
        }
        // Without declared types there is no telling how many bytes each member value takes, so
        // the reader could not find the next record.
        case SystemClassWithMembers:
        case ClassWithMembers:
            return fail(at, "class record without member types (type " + std::to_string(type) +
                                ") is not supported");
        default:
            return fail(at, "unexpected record type " + std::to_string(type));
    }
    // Strings and arrays contain no further objects, so their kind can be checked after reading.
    // Class records are checked in readClass before their members are read.
    if (expected != nullptr && object.kind != *expected)
        return fail(at, std::string("found ") + kindName(object.kind) + " where " +
                            kindName(*expected) + " belongs");
    if (id != nullptr) *id = own;
    return keep(own, std::move(object));
}

bool Parser::readClass(uint8_t type, size_t at, const Kind* expected, int32_t* id) {
    int32_t own = 0;
    Layout layout;
    if (type == ClassWithId) {
        int32_t metadata = 0;
        if (!i32(own, "a class record") || !i32(metadata, "a class record")) return false;
        // The layout must come from a record earlier in the stream. With 40 bytes left to read and
        // no layout, the values could not be told apart.
        auto found = _layouts.find(metadata);
        if (found == _layouts.end())
            return fail(at + 5, "class record reuses the members of object id " +
                                    std::to_string(metadata) +
                                    ", which no earlier record declared");
        layout = found->second;
    } else {
        if (!i32(own, "a class record") || !readLayout(type, layout)) return false;
        // Stored under the object's own id, which is the number a later ClassWithId record gives
        // to reuse these members.
        _layouts[own] = layout;
    }
    // Checking before the member values also limits the recursion through readLink. A record may
    // hold a list and the list an array, but no class is accepted where a string or an array
    // belongs, so a crafted chain of nested classes stops here.
    if (expected != nullptr && layout.kind != *expected)
        return fail(at, std::string("found ") + kindName(layout.kind) + " where " +
                            kindName(*expected) + " belongs");
    Object object;
    object.kind = layout.kind;
    object.at = at;
    if (!readMemberValues(layout, object)) return false;
    if (id != nullptr) *id = own;
    return keep(own, std::move(object));
}

// Class name, member names and member types, checked against the two classes a save holds.
bool Parser::readLayout(uint8_t type, Layout& layout) {
    size_t nameAt = _pos;
    std::string className;
    if (!lengthPrefixed(className, "a class name")) return false;
    if (className == ProgressClass) {
        layout.kind = Kind::Progress;
    } else if (isIntListClass(className)) {
        layout.kind = Kind::List;
    } else {
        return fail(nameAt, "class " + quoted(className) + " is not " + std::string(ProgressClass) +
                                " or a list of Int32");
    }
    // From here on both classes follow the same path; only the rule table differs.
    const auto& rules = layout.kind == Kind::Progress ? ProgressFields : ListFields;

    size_t countAt = _pos;
    int32_t count = 0;
    if (!i32(count, "a member count")) return false;
    // Together with the unknown-name and repeated-name checks below, a count of exactly 3 proves
    // that each field of the table is present once, so no value is left at its default.
    if (count != 3)
        return fail(countAt,
                    quoted(className) + " has " + std::to_string(count) + " members, expected 3");
    std::array<bool, 3> seen{};
    for (int m = 0; m < 3; ++m) {
        size_t memberAt = _pos;
        std::string member;
        if (!lengthPrefixed(member, "a member name")) return false;
        // Members are matched by name, so the file may list them in a different order from the
        // table.
        int field = 0;
        while (field < 3 && rules[field].name != member) ++field;
        if (field == 3) return fail(memberAt, "unexpected member " + quoted(member));
        if (seen[field]) return fail(memberAt, "member " + quoted(member) + " appears twice");
        seen[field] = true;
        layout.field[m] = field;
    }
    // The stream holds all names first, then one type byte per member, then the extra information.
    // The types therefore have to be collected before any of that information can be interpreted.
    std::array<uint8_t, 3> types{};
    size_t typesAt = _pos;
    for (uint8_t& t : types)
        if (!u8(t, "the member types")) return false;
    for (int m = 0; m < 3; ++m) {
        const FieldRule& rule = rules[layout.field[m]];
        const std::string what = "member " + std::string(rule.name);
        // LevelsStars may name its list as a system class or as a class of a given library.
        bool fits = types[m] == rule.type || (rule.type == SystemClass && types[m] == Class);
        if (!fits)
            return fail(typesAt + m, what + " is declared with type " + std::to_string(types[m]) +
                                         ", expected " + std::to_string(rule.type));
    }
    // The extra information of each member type, in member order.
    for (int m = 0; m < 3; ++m) {
        const std::string what = "member " + std::string(rules[layout.field[m]].name);
        size_t infoAt = _pos;
        // A String member has no extra information, so it matches neither branch and consumes
        // nothing. Reading a byte for it would shift everything after it.
        if (types[m] == Primitive || types[m] == PrimitiveArray) {
            uint8_t primitive = 0;
            if (!u8(primitive, "the member types")) return false;
            if (primitive != Int32Type)
                return fail(infoAt, what + " holds primitive type " + std::to_string(primitive) +
                                        ", expected Int32 (8)");
        } else if (types[m] == SystemClass || types[m] == Class) {
            std::string memberClass;
            if (!lengthPrefixed(memberClass, "a member's class name")) return false;
            if (!isIntListClass(memberClass))
                return fail(infoAt, what + " is of class " + quoted(memberClass) +
                                        ", expected a list of Int32");
            int32_t library = 0;
            // Only the Class form is followed by a library id; for SystemClass the next byte
            // already belongs to the next item.
            if (types[m] == Class) {
                if (!i32(library, "the member types")) return false;
                if (!_libraries.contains(library))
                    return fail(infoAt, what + " names library id " + std::to_string(library) +
                                            ", which no earlier record declared");
            }
        }
    }
    // The library of the class itself comes after all member information, and only this record
    // type has one. Skipping it would make its four bytes look like the first member value.
    if (type == ClassWithMembersAndTypes) {
        size_t libraryAt = _pos;
        int32_t library = 0;
        if (!i32(library, "a class record")) return false;
        if (!_libraries.contains(library))
            return fail(libraryAt, "class names library id " + std::to_string(library) +
                                       ", which no earlier record declared");
    }
    return true;
}

bool Parser::readMemberValues(const Layout& layout, Object& object) {
    // Values are stored in the file's member order, so the loop follows layout.field and not the
    // table. For {2, 0, 1} it reads LevelsStars, then Name, then Level.
    for (int field : layout.field) {
        bool ok = true;
        if (layout.kind == Kind::Progress) {
            if (field == 0) ok = readLink(object.name, Kind::String);
            if (field == 1) ok = i32(object.level, "the value of Level");
            if (field == 2) ok = readLink(object.stars, Kind::List);
        } else {
            if (field == 0) ok = readLink(object.items, Kind::Array);
            if (field == 1) {
                // Must be taken before i32 moves the position on.
                object.sizeAt = _pos;
                ok = i32(object.size, "the value of _size");
            }
            if (field == 2) ok = i32(object.version, "the value of _version");
        }
        if (!ok) return false;
    }
    return true;
}

// The value of a member that holds an object: null, a reference, or the object itself.
bool Parser::readLink(Link& link, Kind expected) {
    for (;;) {
        size_t at = _pos;
        uint8_t type = 0;
        if (!u8(type, "a member value")) return false;
        // A library may be declared just before the first object that needs it.
        if (type == BinaryLibrary) {
            if (!readLibrary()) return false;
            continue;
        }
        // Set after any library records have been passed, so messages point to the value itself.
        link.at = at;
        link.null = type == ObjectNull;
        if (type == ObjectNull) return true;
        // The kind is not checked here, because the target may come later in the stream; resolve()
        // does it.
        if (type == MemberReference) return i32(link.id, "a member reference");
        // An inline object is stored in _objects like a top-level one, and its id goes into the
        // link.
        return readObject(type, at, &expected, &link.id);
    }
}

// The caller must have ruled out a null link, whose id of 0 means nothing here. The returned
// pointer goes into _objects and stays valid through build(), which adds and removes nothing.
const Object* Parser::resolve(const Link& link, Kind kind, const char* member) {
    auto found = _objects.find(link.id);
    if (found == _objects.end()) {
        fail(link.at, std::string(member) + " refers to object id " + std::to_string(link.id) +
                          ", which is not in the file");
        return nullptr;
    }
    if (found->second.kind != kind) {
        fail(link.at, std::string(member) + " refers to object id " + std::to_string(link.id) +
                          ", which is " + kindName(found->second.kind) + ", not " + kindName(kind));
        return nullptr;
    }
    return &found->second;
}

std::optional<PlayerProgress> Parser::build(int32_t root) {
    // Wraps the header's root id as a link so it gets the same checks as a member. Its position is
    // 1, just after the header's type byte.
    Link rootLink{.null = false, .id = root, .at = 1};
    const Object* record = resolve(rootLink, Kind::Progress, "the header's root");
    if (record == nullptr) return std::nullopt;

    PlayerProgress progress;
    progress.Level = record->level;
    // A record whose name was never set stores null; it reads as the empty name.
    if (!record->name.null) {
        const Object* name = resolve(record->name, Kind::String, "Name");
        if (name == nullptr) return std::nullopt;
        progress.Name = name->text;
    }
    // Unlike the name, a missing list has no accepted reading, so the record is refused.
    if (record->stars.null) {
        fail(record->stars.at, "LevelsStars is null");
        return std::nullopt;
    }
    const Object* list = resolve(record->stars, Kind::List, "LevelsStars");
    if (list == nullptr) return std::nullopt;
    if (list->items.null) {
        fail(list->items.at, "the list's _items is null");
        return std::nullopt;
    }
    const Object* items = resolve(list->items, Kind::Array, "_items");
    if (items == nullptr) return std::nullopt;
    // The array may be longer than the list, as spare capacity, but never shorter. The sign is
    // tested first because a negative size would turn into a huge number in the cast.
    if (list->size < 0 || static_cast<size_t>(list->size) > items->ints.size()) {
        fail(list->sizeAt, "_size " + std::to_string(list->size) +
                               " is outside the element array of length " +
                               std::to_string(items->ints.size()));
        return std::nullopt;
    }
    auto first = items->ints.begin();
    // Only the first _size elements are taken, while the full array length is passed on
    // separately. An array of 8 with _size 5 yields five values and the number 8, so the spare
    // room is remembered without its contents.
    progress.LevelsStars =
        IntList::restored(std::vector<int32_t>(first, first + list->size),
                          static_cast<int32_t>(items->ints.size()), list->version);
    return progress;
}

std::optional<PlayerProgress> Parser::run() {
    int32_t root = 0;
    if (!readHeader(root)) return std::nullopt;
    // Objects may come in any order here, including ones nothing refers to. Running out of bytes
    // before the end marker is an error, so a file cut off between two records is not taken for a
    // whole one.
    for (;;) {
        size_t at = _pos;
        uint8_t type = 0;
        if (!u8(type, "the records (no end-of-message record)")) return std::nullopt;
        if (type == MessageEnd) break;
        bool ok = type == BinaryLibrary ? readLibrary() : readObject(type, at, nullptr, nullptr);
        if (!ok) return std::nullopt;
    }
    return build(root);
}

}  // namespace

std::optional<PlayerProgress> decodeProgress(std::span<const uint8_t> bytes, std::string* error) {
    Parser parser(bytes);
    std::optional<PlayerProgress> progress = parser.run();
    // The text is written only on failure and only when the caller asked for it; on success *error
    // keeps what it held.
    if (!progress && error != nullptr) *error = parser.error();
    return progress;
}

}  // namespace Assets::Scripts::Utils
