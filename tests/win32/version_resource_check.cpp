// Reads a program's version resource back as Windows' file properties do
// (GetFileVersionInfo, VerQueryValue) and holds it to what the build says:
//   version_resource_check FILE VERSION PRODUCT [--manifest]
// Prints the fields it read; exit status 1 when one is missing or wrong.
// --manifest: the program must also carry its manifest (resource 1 of type 24).
#include "win32/windows_api.h"
//
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Raised by Expect and turned into the exit status at the end of main, so one run can report
// several wrong fields.
int failures = 0;

void Expect(bool ok, const std::string& what) {
  if (!ok) {
    std::printf("FAILED: %s\n", what.c_str());
    ++failures;
  }
}

// Looks up one string in the table that block names. A missing or empty entry gives an empty
// string, which the checks in main then report as a failure.
std::string Text(const std::vector<char>& data, const std::string& block, const char* name) {
  void* value = nullptr;
  UINT size = 0;
  const std::string path = "\\StringFileInfo\\" + block + "\\" + name;
  if (!VerQueryValueA(data.data(), path.c_str(), &value, &size) || size == 0) return {};
  return std::string(static_cast<const char*>(value));  // ends with its NUL
}

// "2.0" as the four numbers of the fixed part: 2.0.0.0.
std::string Quad(std::string version) {
  int dots = 0;
  for (char c : version) dots += c == '.';
  for (; dots < 3; ++dots) version += ".0";
  return version;
}

}  // namespace

int main(int argc, char** argv) {
  // A fifth argument other than the flag leaves this false and ends in the usage text with status
  // 2, which keeps a wrong call apart from a failed check (1).
  const bool manifest = argc == 5 && std::string(argv[4]) == "--manifest";
  if (argc != 4 && !manifest) {
    std::fprintf(stderr, "usage: version_resource_check FILE VERSION PRODUCT [--manifest]\n");
    return 2;
  }
  const char* file = argv[1];
  const std::string version = argv[2], product = argv[3];
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeA(file, &ignored);
  if (size == 0) {
    std::printf("FAILED: %s has no version resource (error %lu)\n", file, GetLastError());
    return 1;
  }
  // VerQueryValue hands out pointers into this buffer, so it must stay alive and unresized while
  // fixed and translation are in use.
  std::vector<char> data(size);
  if (!GetFileVersionInfoA(file, 0, size, data.data())) {
    std::printf("FAILED: GetFileVersionInfo on %s (error %lu)\n", file, GetLastError());
    return 1;
  }

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  // The path "\" asks for the root block, the binary VS_FIXEDFILEINFO, whose signature is checked
  // before its numbers are trusted.
  if (!VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &fixed_size) ||
      fixed_size < sizeof *fixed || fixed->dwSignature != 0xFEEF04BD) {
    std::printf("FAILED: no fixed file information\n");
    return 1;
  }
  char numbers[64];
  // Each DWORD packs two 16-bit numbers, the high word first: an MS part of 0x00020001 prints as
  // "2.1".
  std::snprintf(numbers, sizeof numbers, "%lu.%lu.%lu.%lu", fixed->dwFileVersionMS >> 16,
                fixed->dwFileVersionMS & 0xFFFF, fixed->dwFileVersionLS >> 16,
                fixed->dwFileVersionLS & 0xFFFF);
  std::printf("fixed file version: %s\n", numbers);
  Expect(numbers == Quad(version), "fixed file version is " + Quad(version));
  Expect(fixed->dwProductVersionMS == fixed->dwFileVersionMS &&
             fixed->dwProductVersionLS == fixed->dwFileVersionLS,
         "fixed product version is the file version");

  // The texts of the language the resource itself names first.
  struct Translation {
    WORD language, code_page;
  }* translation = nullptr;
  UINT translation_size = 0;
  if (!VerQueryValueA(data.data(), "\\VarFileInfo\\Translation",
                      reinterpret_cast<void**>(&translation), &translation_size) ||
      translation_size < sizeof *translation) {
    std::printf("FAILED: no translation table\n");
    return 1;
  }
  char block[16];
  // String tables are named by language and code page, four hex digits each: 0x0409 and 0x04B0
  // give "040904B0".
  std::snprintf(block, sizeof block, "%04X%04X", translation->language, translation->code_page);
  // This loop asks only that each text is present; FileDescription and OriginalFilename are not
  // compared with anything further on.
  for (const char* name : {"ProductName", "FileDescription", "FileVersion", "ProductVersion",
                           "LegalCopyright", "OriginalFilename"}) {
    const std::string value = Text(data, block, name);
    std::printf("%s: %s\n", name, value.c_str());
    Expect(!value.empty(), std::string(name) + " is given");
  }
  Expect(Text(data, block, "ProductName") == product, "ProductName is " + product);
  Expect(Text(data, block, "FileVersion") == version, "FileVersion is " + version);
  Expect(Text(data, block, "ProductVersion") == version, "ProductVersion is " + version);
  // Position 0 means the text begins with the word; an empty text gives npos and fails too.
  Expect(Text(data, block, "LegalCopyright").find("Copyright") == 0,
         "LegalCopyright starts with Copyright");
  if (manifest) {
    // Loaded as a data file, the program is mapped for its resources and none of its code runs. If
    // loading fails, found is false and the manifest counts as missing.
    HMODULE module = LoadLibraryExA(file, nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const bool found = module && FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
    std::printf("manifest: %s\n", found ? "present" : "missing");
    Expect(found, "the manifest is there");
    if (module) FreeLibrary(module);
  }
  return failures ? 1 : 0;
}
