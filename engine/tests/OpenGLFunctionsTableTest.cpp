// The table of OpenGL calls the server hands Octave's renderer is laid out as the installed
// Octave expects. The renderer calls through octave::opengl_functions by slot number, so a
// header that disagrees with the library's build makes it call the wrong functions. Octave's
// own build of the same class sits in its FLTK toolkit module; this compares the two tables
// slot by slot, by the mangled names (name and parameter types) of the functions in them.
#include "OctaveOpenGL.h"

#include <dlfcn.h>
#include <link.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

const char kTableSymbol[] = "_ZTVN6octave16opengl_functionsE";  // vtable for the class
const char kMethodPrefix[] = "_ZN6octave16opengl_functions";     // its member functions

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

std::vector<std::string> ourTable() {
  static octave::opengl_functions functions;  // makes this program emit (and export) the table
  const auto *vptr = *reinterpret_cast<void *const *const *>(&functions);
  return slotNames(vptr - 2);
}

std::vector<std::string> installedTable(std::string &why) {
  // The module takes Octave's own symbols from the libraries already loaded.
  for (const char *library : {OCTAVE_LIB_DIR "/liboctave.so", OCTAVE_LIB_DIR "/liboctinterp.so"})
    if (!dlopen(library, RTLD_NOW | RTLD_GLOBAL)) {
      why = dlerror();
      return {};
    }
  const std::string module = OCTAVE_OCT_DIR "/__init_fltk__.oct";
  void *handle = dlopen(module.c_str(), RTLD_LAZY | RTLD_LOCAL);
  if (!handle) {
    why = dlerror();
    return {};
  }
  const void *table = dlsym(handle, kTableSymbol);
  if (!table) {
    why = module + " has no " + kTableSymbol;
    return {};
  }
  return slotNames(table);  // the module stays loaded: its table is read, nothing more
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
  std::string why;
  const std::vector<std::string> installed = installedTable(why);
  ASSERT_FALSE(installed.empty()) << "Octave's own table could not be read: " << why;
  const std::vector<std::string> ours = ourTable();
  ASSERT_EQ(ours.size(), installed.size())
      << "the header declares a different number of calls than the installed Octave: take "
         "oct-opengl.h from the installed version's source";
  for (std::size_t slot = 0; slot < ours.size(); ++slot)
    EXPECT_EQ(ours[slot], installed[slot]) << "slot " << slot;
}

} // namespace
