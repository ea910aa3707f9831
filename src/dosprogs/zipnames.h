#pragma once
// Member names of ZIP archives made by other systems, and the checks PKUNZIP makes on what
// unzip extracted.
//
// The name a member is restored under: a name flagged UTF-8 (bit 11) is UTF-8; a Unicode path
// extra field (0x7075) whose CRC matches the stored name gives the name; a name that is not
// valid UTF-8 was written by DOS and is read as code page 437; else it is taken as it is.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "zipfile.h"

namespace dosprogs {

bool isValidUtf8(std::string_view s);

// Code page 437 text as UTF-8.
std::string cp437ToUtf8(std::string_view s);

// The name unzip gives a member that is neither flagged UTF-8 nor has a Unicode path: it reads
// bytes above 127 through its own OEM-to-Latin-1 table (dropping some of them).
std::string unzipOemName(std::string_view raw);

// The name the member is restored under (see above), "/" separated as stored.
std::string restoredName(const ZipEntry& e);

// The Unicode path of the extra field when its CRC matches the stored name; else "".
std::string unicodePathOf(const ZipEntry& e);

// True for a member made on MS-DOS, OS/2, Windows NT or VFAT.
bool isDosLikeHost(const ZipEntry& e);

// True for an entry that stands for a directory: a name ending in "/", or the MS-DOS
// directory attribute on an empty member made on a DOS-like system.
bool isDirectoryEntry(const ZipEntry& e);

// CRC-32 (the ZIP polynomial) of a buffer, continuing `crc`.
std::uint32_t crc32Update(std::uint32_t crc, const void* data, std::size_t n);

// CRC-32 and size of a file's content; false when it cannot be read.
bool fileCrc32(const std::filesystem::path& file, std::uint32_t* crc, std::uint64_t* size);

// Compression methods unzip can read (stored, shrunk, reduced, imploded, deflated,
// deflate64, bzip2).
bool unzipReadsMethod(std::uint16_t method);

}  // namespace dosprogs
