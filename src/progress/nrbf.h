#pragma once
// Codes of the MS-NRBF binary object format that a save file uses; shared by its writer and reader.
#include <cstdint>
#include <string_view>

namespace Assets::Scripts::Utils::nrbf {

// The first byte of every record.
enum RecordType : uint8_t {
    SerializedStreamHeader = 0,
    ClassWithId = 1,  // an object of a class whose members were declared by an earlier record
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ArraySinglePrimitive = 15,
};

// How a class record declares each member's type.
enum BinaryType : uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// The one primitive type a save holds.
constexpr uint8_t Int32Type = 8;

// The names the game writes: its library, its record class and the record's list of ranks.
constexpr std::string_view GameLibrary = "Assembly-CSharp";
constexpr std::string_view ProgressClass = "Assets.Scripts.Utils.PlayerProgress";
constexpr std::string_view GameListClass =
    "System.Collections.Generic.List`1[[System.Int32, mscorlib, Version=2.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089]]";

}  // namespace Assets::Scripts::Utils::nrbf
