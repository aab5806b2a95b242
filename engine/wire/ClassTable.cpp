// The class table's lookups.
#include "ClassTable.h"

#include <cstring>

namespace tellurix {
namespace wire {
namespace {

// Rows come from TELLURIX_WIRE_CLASSES in order, so each class's row sits at the index equal to
// its number.
struct ClassEntry {
  ClassId id;
  const char *name;
  std::size_t elementBytes;
};

constexpr ClassEntry kClasses[] = {
#define TELLURIX_WIRE_ENTRY(name, mx, number, text, bytes) {ClassId::name, text, bytes},
    TELLURIX_WIRE_CLASSES(TELLURIX_WIRE_ENTRY)
#undef TELLURIX_WIRE_ENTRY
};
// The numbers run from 0 without gaps, so every number below the count indexes a row.
constexpr std::uint32_t kClassCount = sizeof kClasses / sizeof kClasses[0];

} // namespace

bool isKnownClass(std::uint32_t number) { return number < kClassCount; }

const char *className(ClassId id) {
  const auto number = static_cast<std::uint32_t>(id);
  return number < kClassCount ? kClasses[number].name : "unknown";
}

// Skips Sparse, so "sparse" maps to Unknown like any name that is not in the table.
ClassId classNamed(const std::string &name) {
  for (const ClassEntry &entry : kClasses)
    if (entry.id != ClassId::Sparse && name == entry.name) return entry.id;
  return ClassId::Unknown;
}

std::size_t elementBytes(ClassId id) {
  const auto number = static_cast<std::uint32_t>(id);
  return number < kClassCount ? kClasses[number].elementBytes : 0;
}

// Int8 through Uint64 are numbers 8 to 15, so the range covers all eight integer classes.
bool isNumeric(ClassId id) {
  return id == ClassId::Double || id == ClassId::Single ||
         (id >= ClassId::Int8 && id <= ClassId::Uint64);
}

} // namespace wire
} // namespace tellurix
