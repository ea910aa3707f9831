#pragma once
// DOS-style error codes returned by the file operations of the platform layer.
#include <string>

namespace plat {

enum class DosError {
    None = 0,
    FileNotFound = 2,
    PathNotFound = 3,
    TooManyOpenFiles = 4,
    AccessDenied = 5,
    InvalidDrive = 15,
    NotSameDevice = 17,
    NoMoreFiles = 18,
    WriteProtected = 19,
    NotReady = 21,
    DiskFull = 39,
    FileExists = 80,
    DirectoryNotEmpty = 145,   // rmdir of a directory that still holds entries
    NotSupported = 50,         // e.g. attributes on a file system that cannot keep them
    Other = 255,
};

// Maps an errno value to the nearest DOS error.
DosError dosErrorFromErrno(int err);

// Short English text for an error ("File not found", "Access denied", ...).
std::string dosErrorText(DosError e);

}  // namespace plat
