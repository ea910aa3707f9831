/*
 * Turns an "x" or "e" command tail into an ExtractRequest, and later carries the extracted files
 * from a staging directory to their destination. Parsing keeps token positions, so that names and
 * passwords with blanks can be joined again from the line. Problems in the line are recorded in
 * the request, and requestError turns them into one message. moveExtracted hands each staged entry
 * to a DestinationWriter and passes the outcome to reportNotPlaced, which keeps the counts in
 * MoveResult.
 */
#include "arcextract.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iostream>

#include "dospaths.h"
#include "stdinput.h"

namespace dosprogs {

ExtractRequest parseExtractLine(std::string_view tail, const std::vector<std::string>& exts,
                                const std::vector<SwitchSpec>& switches) {
    ExtractRequest req;
    std::vector<Token> tok = tokenize(tail);
    if (tok.empty()) {
        req.error = "No command given.";
        return req;
    }
    std::string cmd = lower(tok[0].text);
    // cmd is already lower case, so "X" is accepted too and stored as 'x'.
    if (cmd == "x" || cmd == "e") req.command = cmd[0];
    else {
        req.error = "Unknown command: " + tok[0].text;
        return req;
    }
    std::vector<std::size_t> pos;
    for (std::size_t i = 1; i < tok.size(); ++i) {
        const std::string& t = tok[i].text;
        // The first word that is no switch ends switch parsing: from there on every argument is
        // kept by its index, in line order.
        if (!isSwitchWord(t) || !pos.empty()) {
            pos.push_back(i);
            continue;
        }
        static const PasswordPieces pieces{startsPath};
        auto apply = [&](const Switch& sw) {
            if (sw.letter == 'g') req.password = sw.value;
            else if (sw.letter == 'u') req.newer = true;
            else req.unknownSwitches.push_back(std::string("-") + sw.letter + sw.value);
            // True even for an unknown letter, so that the parse goes on; requestError later names
            // the first one collected.
            return true;
        };
        // Moves i past the pieces of a password: in "x -gmy pass c:\a.arj" the password becomes
        // "my pass" and the loop goes on at c:\a.arj.
        if (!applySwitchWord(tail, tok, &i, switches, apply, 'g', &pieces, &req.password, &req.error)) return req;
    }
    // Switches written behind the archive (ARJ allows them anywhere).
    std::vector<std::size_t> plain;
    for (std::size_t p : pos) {
        const std::string& t = tok[p].text;
        // Just the exact word counts here; another word with a dash stays part of the archive or
        // destination name.
        if (t == "-u" || t == "-U") req.newer = true;
        else plain.push_back(p);
    }
    if (plain.empty()) {
        req.error = "No archive named.";
        return req;
    }
    const std::vector<Token> args = pickTokens(tok, plain);
    // plain is not empty here, as archiveArgumentCount requires. If "c:\my files\a.arj c:\out"
    // names no existing file, the extension .arj ends the name at the second argument, which
    // leaves c:\out as the destination.
    const std::size_t archiveArgs = archiveArgumentCount(tail, args, namesFile, exts);
    req.archive = joinTokens(tail, args, 0, archiveArgs);
    req.destination = joinTokens(tail, args, archiveArgs, args.size());
    return req;
}

std::string requestError(const ExtractRequest& req) {
    if (!req.error.empty() || req.unknownSwitches.empty()) return req.error;
    return "Unknown switch: " + req.unknownSwitches.front();
}

int prepareDestination(const fs::path& dest) {
    std::error_code ec;
    if (!fs::is_directory(dest, ec)) {
        fs::create_directories(dest, ec);
        if (ec) return ec.value();
    }
    // Creating entries in a directory takes search permission as well as write permission.
    if (::access(dest.c_str(), W_OK | X_OK) != 0) return errno;
    return 0;
}

bool isWriteProtectError(int err) { return err == EROFS || err == EACCES || err == EPERM; }

bool isSafeRelativePath(const fs::path& rel) {
    if (rel.empty() || rel.is_absolute() || rel.has_root_name() || rel.has_root_directory()) return false;
    // "a/../b" is refused although it would end up inside, and so is "a/b/", whose trailing slash
    // gives an empty last part.
    for (const auto& part : rel)
        if (part == ".." || part.empty()) return false;
    return true;
}

void reportNotPlaced(const std::string& name, Placed why, MoveResult* res, std::ostream& os) {
    switch (why) {
    case Placed::Done: ++res->moved; return;
    case Placed::NotNewer: ++res->notNewer; return;
    case Placed::KeptExisting:
        os << "Kept existing " << name << "\n";
        ++res->kept;
        return;
    case Placed::LinkOutside:
        os << "Link not restored: " << name << " (it points outside the destination)\n";
        ++res->refused;
        return;
    case Placed::LinkOnWay:
    case Placed::Unsafe:
        os << "Not restored: " << name << " (" << placedReason(why) << ")\n";
        ++res->refused;
        return;
    case Placed::NameTooLong:
        os << "Not restored: " << name << " (" << placedReason(why) << ")\n";
        ++res->tooLong;
        return;
    // Counted without a message; moveExtracted keeps the errno for its caller.
    case Placed::Failed: ++res->failed; return;
    }
}

MoveResult moveExtracted(const fs::path& from, const fs::path& to, bool junkPaths, Existing existing) {
    MoveResult res;
    DestinationWriter out(to, existing);
    if (!out.ok()) {
        res.lastErrno = out.error();
        return res;
    }
    std::vector<std::string> links;   // named once all are placed: one may still be taken away
    walkStaged(from, [&](int dirFd, const char* name, const std::string& relText, bool isLink) {
        fs::path rel(relText);
        // Entries from different directories can now share a name: a/x.txt and b/x.txt both become
        // x.txt.
        if (junkPaths) rel = rel.filename();
        Placed why = out.place(dirFd, name, rel);
        if (why == Placed::Done && isLink) links.push_back(rel.generic_string());
        else if (why == Placed::Done) std::cout << "Extracted: " << rel.generic_string() << "\n";
        reportNotPlaced(rel.generic_string(), why, &res);
        if (why == Placed::Failed) res.lastErrno = out.lastErrno();
    });
    const std::vector<std::string> removed = out.finish();
    for (const std::string& link : links)
        if (std::find(removed.begin(), removed.end(), link) == removed.end()) std::cout << "Linked: " << link << "\n";
    // These links were counted as moved when they were placed, so each one changes columns: three
    // entries placed and one link taken away give moved 2, refused 1.
    for (const std::string& link : removed) {
        reportNotPlaced(link, Placed::LinkOutside, &res);
        --res.moved;
    }
    return res;
}

}  // namespace dosprogs
