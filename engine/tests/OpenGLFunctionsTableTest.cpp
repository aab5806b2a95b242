// The table of OpenGL calls the server hands Octave's renderer is laid out as the installed
// Octave expects. The renderer calls through octave::opengl_functions by slot number, so a
// header that disagrees with the library's build makes it call the wrong functions. Octave's
// own build of the same class sits in its FLTK toolkit module; this compares the two tables
// slot by slot, by the OpenGL function each slot calls.
//
// Our table's slots are named (this program exports its symbols). Octave's are not always:
// from Octave 9 its members are hidden, and even its table has no exported name. There the
// table is found through its type's exported name, and each slot by what its code does: a
// member of the class moves its arguments along and jumps to the GL function's PLT entry,
// whose GOT entry, bound at load, names the function. Either way a slot comes down to the GL
// function it calls, and the two tables must agree on it slot by slot.
#include "OctaveOpenGL.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const char kTableSymbol[] = "_ZTVN6octave16opengl_functionsE";     // vtable for the class
const char kTypeNameSymbol[] = "_ZTSN6octave16opengl_functionsE";  // its type's name
const char kMethodPrefix[] = "_ZN6octave16opengl_functions";       // its member functions
const std::size_t kDestructorSlots = 2;  // the complete and the deleting destructor

// The mangled names of the functions in the slots of the virtual table at `table` (the
// table's own symbol, whose size gives the slot count after its offset and type fields).
std::vector<std::string> slotNames(const void *table) {
  Dl_info info{};
  ElfW(Sym) *symbol = nullptr;
  if (!dladdr1(table, &info, reinterpret_cast<void **>(&symbol), RTLD_DL_SYMENT) || !symbol ||
      !info.dli_sname || std::string(info.dli_sname) != kTableSymbol)
    return {};
  const auto *slots = static_cast<void *const *>(table);
  std::vector<std::string> names;
  for (std::size_t i = 2; i < symbol->st_size / sizeof(void *); ++i) {
    Dl_info function{};
    names.push_back(dladdr(slots[i], &function) && function.dli_sname ? function.dli_sname
                                                                       : "(unnamed)");
  }
  return names;
}

// "glViewport" from "_ZN6octave16opengl_functions10glViewportEiiii".
std::string glNameOfMember(const std::string &mangled) {
  if (mangled.rfind(kMethodPrefix, 0) != 0) return "";
  std::size_t at = std::strlen(kMethodPrefix);
  std::size_t length = 0;
  while (at < mangled.size() && mangled[at] >= '0' && mangled[at] <= '9')
    length = length * 10 + static_cast<std::size_t>(mangled[at++] - '0');
  return mangled.substr(at, length);
}

std::vector<std::string> ourTable() {
  static octave::opengl_functions functions;  // makes this program emit (and export) the table
  const auto *vptr = *reinterpret_cast<void *const *const *>(&functions);
  return slotNames(vptr - 2);
}

// A loaded module's address ranges: all its segments, and those holding code.
struct ModuleMemory {
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> all, code;
  bool contains(std::uintptr_t address, bool codeOnly) const {
    for (const auto &[begin, end] : codeOnly ? code : all)
      if (address >= begin && address + sizeof(void *) <= end) return true;
    return false;
  }
};

ModuleMemory memoryOf(const void *anyAddressInModule) {
  Dl_info info{};
  ModuleMemory memory;
  if (!dladdr(anyAddressInModule, &info)) return memory;
  struct Search {
    const void *base;
    ModuleMemory *memory;
  } search{info.dli_fbase, &memory};
  dl_iterate_phdr(
      [](dl_phdr_info *module, std::size_t, void *data) {
        auto *s = static_cast<Search *>(data);
        if (reinterpret_cast<const void *>(module->dlpi_addr) != s->base) return 0;
        for (int i = 0; i < module->dlpi_phnum; ++i) {
          const ElfW(Phdr) &segment = module->dlpi_phdr[i];
          if (segment.p_type != PT_LOAD) continue;
          const std::uintptr_t begin = module->dlpi_addr + segment.p_vaddr;
          s->memory->all.emplace_back(begin, begin + segment.p_memsz);
          if (segment.p_flags & PF_X) s->memory->code.emplace_back(begin, begin + segment.p_memsz);
        }
        return 1;
      },
      &search);
  return memory;
}

// The first aligned word in the module's memory equal to `value`, or null.
const std::uintptr_t *findWord(const ModuleMemory &memory, std::uintptr_t value) {
  for (const auto &[begin, end] : memory.all)
    for (auto *word = reinterpret_cast<const std::uintptr_t *>(begin);
         reinterpret_cast<std::uintptr_t>(word + 1) <= end; ++word)
      if (*word == value) return word;
  return nullptr;
}

// The table of a module that does not export it: its type information points at the type's
// name, and the table's second word points at the type information, after an offset of 0.
// The name is bound like any symbol, so it may be another module's copy, this program's first.
const void *const *tableThroughTypeName(void *module, const ModuleMemory &memory) {
  const std::uintptr_t *nameField = nullptr;
  for (void *scope : {RTLD_DEFAULT, module})
    if (const void *name = dlsym(scope, kTypeNameSymbol); name && !nameField)
      nameField = findWord(memory, reinterpret_cast<std::uintptr_t>(name));
  if (!nameField) return nullptr;
  const std::uintptr_t typeInfo = reinterpret_cast<std::uintptr_t>(nameField - 1);
  for (const auto &[begin, end] : memory.all)
    for (auto *word = reinterpret_cast<const std::uintptr_t *>(begin) + 1;
         reinterpret_cast<std::uintptr_t>(word + 1) <= end; ++word)
      if (*word == typeInfo && word[-1] == 0) return reinterpret_cast<const void *const *>(word + 1);
  return nullptr;
}

// The GL function a member's code jumps to: the first `jmp rel32` (E9) within its first bytes
// that lands on a PLT entry (`[endbr64] [bnd] jmp *GOT(%rip)`) whose GOT entry names a GL
// function. Returns "" when there is none, as in the destructors.
std::string glFunctionReachedFrom(const void *member) {
  const ModuleMemory memory = memoryOf(member);
  const auto *code = static_cast<const unsigned char *>(member);
  for (int at = 0; at + 5 <= 64; ++at) {
    if (!memory.contains(reinterpret_cast<std::uintptr_t>(code + at + 5), true)) break;
    if (code[at] != 0xE9) continue;
    std::int32_t relative;
    std::memcpy(&relative, code + at + 1, sizeof relative);
    const auto *stub = code + at + 5 + relative;
    if (!memory.contains(reinterpret_cast<std::uintptr_t>(stub) + 8, true)) continue;
    if (std::memcmp(stub, "\xF3\x0F\x1E\xFA", 4) == 0) stub += 4;  // endbr64
    if (stub[0] == 0xF2) ++stub;                                    // bnd
    if (stub[0] != 0xFF || stub[1] != 0x25) continue;               // jmp *disp32(%rip)
    std::int32_t displacement;
    std::memcpy(&displacement, stub + 2, sizeof displacement);
    const auto *gotEntry = reinterpret_cast<const void *const *>(stub + 6 + displacement);
    if (!memory.contains(reinterpret_cast<std::uintptr_t>(gotEntry), false)) continue;
    Dl_info target{};
    if (dladdr(*gotEntry, &target) && target.dli_sname &&
        std::strncmp(target.dli_sname, "gl", 2) == 0)
      return target.dli_sname;
  }
  return "";
}

// The GL function a slot's member calls: by the member's name where it has one (up to Octave
// 8 the members are exported, and bound like any symbol, so they may be this program's own),
// otherwise by its code.
std::string glFunctionOfSlot(const void *member) {
  Dl_info info{};
  if (dladdr(member, &info) && info.dli_sname && info.dli_saddr == member) {
    const std::string name = glNameOfMember(info.dli_sname);
    if (!name.empty()) return name;
  }
  return glFunctionReachedFrom(member);
}

bool isCode(const void *address) {
  return memoryOf(address).contains(reinterpret_cast<std::uintptr_t>(address), true);
}

// The GL function each slot of Octave's own table calls, after the destructors.
std::vector<std::string> installedTable(std::size_t slotCount, std::string &why) {
  // The module takes Octave's own symbols from the libraries already loaded.
  for (const char *library : {OCTAVE_LIB_DIR "/liboctave.so", OCTAVE_LIB_DIR "/liboctinterp.so"})
    if (!dlopen(library, RTLD_NOW | RTLD_GLOBAL)) {
      why = dlerror();
      return {};
    }
  const std::string module = OCTAVE_OCT_DIR "/__init_fltk__.oct";
  // Bound now, so every GOT entry a member jumps through already names its function.
  void *handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    why = dlerror();
    return {};
  }
  const void *typeName = dlsym(handle, kTypeNameSymbol);
  const void *exported = dlsym(handle, kTableSymbol);
  const ModuleMemory memory = memoryOf(exported ? exported : typeName);
  const void *const *table = exported ? static_cast<const void *const *>(exported) + 2
                             : typeName ? tableThroughTypeName(handle, memory)
                                        : nullptr;
  if (!table) {
    why = module + " has neither " + kTableSymbol + " nor a table found through " +
          kTypeNameSymbol;
    return {};
  }
  std::vector<std::string> names;
  for (std::size_t slot = kDestructorSlots; slot < slotCount; ++slot) {
    if (!isCode(table[slot])) {
      why = "Octave's table ends at slot " + std::to_string(slot);
      break;
    }
    names.push_back(glFunctionOfSlot(table[slot]));
  }
  if (names.size() == slotCount - kDestructorSlots && isCode(table[slotCount])) {
    why = "Octave's table goes on after slot " + std::to_string(slotCount - 1);
    names.push_back("(more)");
  }
  return names;  // the module stays loaded: its table is read, nothing more
}

TEST(OpenGLFunctionsTable, OursHasEveryCallTheHeaderDeclares) {
  const std::vector<std::string> ours = ourTable();
  ASSERT_GT(ours.size(), 70u) << "the test program did not export its table (ENABLE_EXPORTS)";
  for (const std::string &name : ours)
    EXPECT_EQ(name.rfind(kMethodPrefix, 0), 0u) << name;
  EXPECT_EQ(ours.front(), std::string(kMethodPrefix) + "D1Ev");  // destructors come first
  EXPECT_EQ(ours.back(), std::string(kMethodPrefix) + "10glViewportEiiii");
}

TEST(OpenGLFunctionsTable, MatchesTheInstalledOctaveSlotBySlot) {
  const std::vector<std::string> ours = ourTable();
  ASSERT_GT(ours.size(), kDestructorSlots);
  std::string why;
  const std::vector<std::string> installed = installedTable(ours.size(), why);
  ASSERT_EQ(installed.size(), ours.size() - kDestructorSlots)
      << "Octave's own table could not be read whole (" << why
      << "), or it has fewer calls than the header: take oct-opengl.h from the installed "
         "version's source";
  for (std::size_t slot = kDestructorSlots; slot < ours.size(); ++slot)
    EXPECT_EQ(glNameOfMember(ours[slot]), installed[slot - kDestructorSlots])
        << "slot " << slot << " (" << ours[slot] << ")";
}

} // namespace
