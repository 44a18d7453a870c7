// Version information 1.
#include "res/quarnel_resources.h"
#include "res/resource.h"

namespace {

// Each text is "Key\0Value"; the key ends at its own literal so that a value
// starting with a digit cannot run into the "\0" as an octal escape.
constexpr STRINGTABLEENTRY kVersionStrings[] = {
    {0,
     "FileDescription\0"
     "Quarnel : To split / divide and to unite back files"},
    {0,
     "FileVersion\0"
     "1, 0, 0, 0"},
    {0,
     "InternalName\0"
     "quarnel"},
    {0,
     "OriginalFilename\0"
     "quarnel.EXE"},
    {0,
     "ProductName\0"
     "Quarnel"},
    {0,
     "ProductVersion\0"
     "1, 0, 0, 0"},
};

constexpr DWORD kVosWindows32 = 0x00000004;
constexpr DWORD kVftApp = 0x00000001;

}  // namespace

const VERSIONINFO kVersionInfo{
    .fileVersion = {1, 0, 0, 0},
    .productVersion = {1, 0, 0, 0},
    .fileFlagsMask = 0x3F,
    .fileFlags = 0,
    .fileOS = kVosWindows32,
    .fileType = kVftApp,
    .fileSubtype = 0,
    .stringBlock = "040904b0",
    .strings = kVersionStrings,
    .translationLanguage = 0x0409,
    .translationCodePage = 1200,
};
