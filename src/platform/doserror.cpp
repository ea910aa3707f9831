/*
 * Translates errno values into the smaller set of DOS errors and gives each error its English
 * text. Several errno values share one DOS error, so the mapping cannot be turned back.
 * InvalidDrive and NoMoreFiles have a text here but come from no errno value.
 */
#include "doserror.h"

#include <cerrno>

namespace plat {

DosError dosErrorFromErrno(int err) {
    switch (err) {
    case 0: return DosError::None;
    // ENOENT does not tell which part of the path is missing, so a missing directory also ends
    // here.
    case ENOENT: return DosError::FileNotFound;
    case ENOTDIR: return DosError::PathNotFound;
    case EMFILE:
    case ENFILE: return DosError::TooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
    case ETXTBSY: return DosError::AccessDenied;
    case EROFS: return DosError::WriteProtected;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return DosError::DiskFull;
    case EEXIST: return DosError::FileExists;
    case ENOTEMPTY: return DosError::DirectoryNotEmpty;
    case EXDEV: return DosError::NotSameDevice;
    case ENODEV:
    case ENXIO:
    case EIO:
    case ENOMEDIUM: return DosError::NotReady;
    // On Linux EOPNOTSUPP has the same value, so it is covered, and a label of its own would be a
    // duplicate case.
    case ENOTSUP: return DosError::NotSupported;
    default: return DosError::Other;
    }
}

std::string dosErrorText(DosError e) {
    switch (e) {
    case DosError::None: return "No error";
    case DosError::FileNotFound: return "File not found";
    case DosError::PathNotFound: return "Path not found";
    case DosError::TooManyOpenFiles: return "Too many open files";
    case DosError::AccessDenied: return "Access denied";
    case DosError::InvalidDrive: return "Invalid drive";
    case DosError::NotSameDevice: return "Not same device";
    case DosError::NoMoreFiles: return "No more files";
    case DosError::WriteProtected: return "Disk is write protected";
    case DosError::NotReady: return "Drive not ready";
    case DosError::DiskFull: return "Disk full";
    case DosError::FileExists: return "File already exists";
    case DosError::DirectoryNotEmpty: return "Directory not empty";
    case DosError::NotSupported: return "Not supported by the file system";
    // Shares the text below with values outside the enumeration, which match no case.
    case DosError::Other: break;
    }
    return "Unknown error";
}

}  // namespace plat
