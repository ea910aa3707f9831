// Command-tail parsing and exit tables of the stand-ins, without starting any process.
#include <gtest/gtest.h>

#include "dosprogs/arj.h"
#include "dosprogs/dosargs.h"
#include "dosprogs/infozip.h"
#include "dosprogs/lha.h"
#include "dosprogs/pkunzip.h"
#include "dosprogs/pkzip.h"
#include "dosprogs/standin.h"
#include "dosprogs/winprogs.h"
#include "dosprogs/zipfile.h"
#include "dosprogs/toolreports.h"
#include "dosprogs/zipfix.h"
#include "platform/cmdline.h"
#include "platform/dospath.h"
#include "support/temp_prefix.h"

using namespace dosprogs;

// splitCrtLine serves as the reference, so the lines mix what a splitter can get wrong: runs of
// blanks, tabs, quoted blanks, an escaped quote and a doubled one. The count is asserted first
// because the loop indexes both lists.
TEST(DosArgs, TokensMatchTheRunTimeRuleAndKeepTheirPlace) {
    for (std::string line : {" -d  -smy pass c:\\a.zip c:\\x\\ ", "\"a b\" c", " x\\\"y \"q\"\"r\" ",
                             "\tone\ttwo  "}) {
        std::vector<Token> t = tokenize(line);
        std::vector<std::string> want = plat::splitCrtLine(line);
        ASSERT_EQ(t.size(), want.size()) << line;
        for (std::size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].text, want[i]) << line;
    }
    std::string line = " -smy   pass c:\\a.zip";
    std::vector<Token> t = tokenize(line);
    // The text is cut from the original line, not glued together from the tokens, so the three
    // blanks survive. Passwords and directory names with blanks depend on this.
    EXPECT_EQ(joinTokens(line, t, 0, 2), "-smy   pass");
}

TEST(DosArgs, SwitchWordGroups) {
    // The value kind decides how far a letter reaches. In "-uPe0-sab-c", u and P take nothing, e
    // takes just the "0", the "-" after it only separates, and s takes all that is left.
    std::vector<SwitchSpec> table = {{'u', ValueKind::None}, {'e', ValueKind::OneChar},
                                     {'s', ValueKind::Rest}, {'P', ValueKind::None}};
    auto sw = parseSwitchWord("-uPe0-sab-c", table);
    ASSERT_EQ(sw.size(), 4u);
    EXPECT_EQ(sw[0].letter, 'u');
    EXPECT_EQ(sw[1].letter, 'P');
    EXPECT_EQ(sw[2].letter, 'e');
    EXPECT_EQ(sw[2].value, "0");
    EXPECT_EQ(sw[3].letter, 's');
    EXPECT_EQ(sw[3].value, "ab-c");   // the password keeps its "-"
    EXPECT_FALSE(isSwitchWord("-"));
    EXPECT_TRUE(hasDrivePrefix("c:*.*"));
}

// The one rule that puts a password with blanks back together, with each stand-in's settings.
TEST(DosArgs, PasswordPiecesEndWhereTheArchiveBegins) {
    // PKZIP's pieces also end at a list file. The unary plus on this lambda below turns it into a
    // plain function pointer, which works only while it captures nothing.
    auto pkzipStarts = [](std::string_view a) { return startsPath(a) || isListFileArgument(a); };
    const PasswordPieces plain{startsPath};
    const PasswordPieces pkunzip{startsPath, true, 0};
    // The 2 holds back the last two arguments for the archive and a file spec. In "-smy pw a.zip
    // b" nothing looks like a path, yet only "pw" joins the password; in "-smy pw @c:\l.tmp" just
    // two arguments follow the switch, so "pw" itself stays as the archive.
    const PasswordPieces pkzip{+pkzipStarts, false, 2};
    struct Case {
        const char* line;           // the password switch word comes first
        const PasswordPieces* rule;
        const char* password;       // what the switch word and its pieces give
        std::size_t pieces;
        bool refused;
    } cases[] = {
        {"-gmy  secret c:\\a.arj c:\\x\\", &plain, "my  secret", 1, false},
        {"-gmy secret -u a.arj c:\\x\\", &plain, "my secret", 1, false},   // a switch follows
        {"-gsecret a.arj x", &plain, "secret", 0, false},                  // no path: no pieces
        {"-smy pw @c:\\l.tmp c:\\a.zip", &pkunzip, "my", 0, false},       // "@list" ends them
        {"-smy pw c:\\a.zip -@c:\\l.tmp", &pkunzip, "my pw", 1, false},   // "-@list" is no switch
        {"-smy pw x c:\\a.zip", &pkunzip, "my pw x", 2, false},
        {"-smy pw a.zip b", &pkzip, "my pw", 1, false},                    // archive and a spec stay
        {"-smy pw @c:\\l.tmp", &pkzip, "my", 0, false},
        {"-smy pw c:\\a.zip c:*.*", &pkzip, "my pw", 1, false},
        {"-s\"my pw c:\\a.zip", &plain, "", 0, true},                      // a quote left open
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::vector<Token> tok = tokenize(c.line);
        // The first two characters are the "-" and the switch letter. What remains is the start of
        // the password, and takePasswordPieces extends it in place.
        std::string password = tok[0].text.substr(2);
        PasswordTaken t = takePasswordPieces(c.line, tok, 0, &password, *c.rule);
        EXPECT_EQ(t.pieces, c.pieces);
        EXPECT_EQ(t.refusal.has_value(), c.refused);
        // After a refusal only the refusal and the piece count are checked; the password text is
        // left open.
        if (!c.refused) {
            EXPECT_EQ(password, c.password);
        }
    }
}

// The archive's name may run over several arguments (a directory with blanks).
TEST(DosArgs, ArchiveArgumentsStopAtAFileAnExtensionOrAPath) {
    std::string line = " c:\\my arc\\b x.arj c:\\dest\\";
    std::vector<Token> tok = tokenize(line);
    // These stand in for the question whether a file of that name exists, so the test needs no
    // disk.
    auto none = [](const std::string&) { return false; };
    auto named = [](const std::string& n) { return n == "c:\\my arc\\b"; };
    // The tokens are "c:\my", "arc\b", "x.arj" and "c:\dest\". With no such file the name runs on
    // to the ".arj" ending, 3 tokens; when "c:\my arc\b" is a file it stops after 2; when neither
    // applies before the next path, it falls back to 1.
    EXPECT_EQ(archiveArgumentCount(line, tok, none, {".arj"}), 3u);
    EXPECT_EQ(archiveArgumentCount(line, tok, named, {".arj"}), 2u);
    EXPECT_EQ(archiveArgumentCount(line, tok, none, {".zip"}), 1u);
    std::string other = " a b \\x.zip";
    EXPECT_EQ(archiveArgumentCount(other, tokenize(other), none, {".zip"}), 1u);   // never past a path
    // Picked tokens keep their places in the line, so joining them still yields the text as typed
    // there.
    EXPECT_EQ(joinTokens(line, pickTokens(tok, {1, 2}), 0, 2), "arc\\b x.arj");
}

TEST(Pkzip, CommandLinesTheCallersCompose) {
    // The flags stand in the order of the checks below. The lone "-" of the first row sets none of
    // them, and "-d" sets remove without update.
    struct Case {
        const char* tail;
        bool update, multi, fmt, verify, rec, paths, move, comment, remove;
        // -1 means that no level was asked for. The rows show -e0 as 0, -es as 1, -ef as 3 and -ex
        // as 9.
        int level;
        const char* password;   // nullptr = none
        const char* temp;
        const char* archive;
        // A spec may hold blanks, as "c:report 1.doc" does, and the drive prefix in "c:-m.txt"
        // keeps a name with a leading "-" from reading as a switch.
        std::vector<std::string> specs;
    } cases[] = {
        {"- c:\\bk\\a.zip c:*.*", 0, 0, 0, 0, 0, 0, 0, 0, 0, -1, nullptr, nullptr, "c:\\bk\\a.zip", {"c:*.*"}},
        {"-u&fvrPme0-smy pass -z a:\\b.zip @c:\\tvn.tmp", 1, 1, 1, 1, 1, 1, 1, 1, 0, 0, "my pass",
         nullptr, "a:\\b.zip", {"@c:\\tvn.tmp"}},
        {"-rPex -bd:\\ c:\\my dir\\x.zip c:report 1.doc", 0, 0, 0, 0, 1, 1, 0, 0, 0, 9, nullptr, "d:\\",
         "c:\\my dir\\x.zip", {"c:report 1.doc"}},
        {"-es-sa  b c:\\x.zip c:*.*", 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, "a  b", nullptr, "c:\\x.zip", {"c:*.*"}},
        {"-ef c:\\x.zip c:-m.txt", 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, nullptr, nullptr, "c:\\x.zip", {"c:-m.txt"}},
        {"-sp w -d c:\\x.zip @c:\\tvn2.tmp", 0, 0, 0, 0, 0, 0, 0, 0, 1, -1, "p w", nullptr, "c:\\x.zip",
         {"@c:\\tvn2.tmp"}},
        {" -d c:\\x.zip @c:\\tvn2.tmp", 0, 0, 0, 0, 0, 0, 0, 0, 1, -1, nullptr, nullptr, "c:\\x.zip",
         {"@c:\\tvn2.tmp"}},
    };
    for (const auto& c : cases) {
        PkzipRequest r = parsePkzip(c.tail);
        SCOPED_TRACE(c.tail);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.update, c.update);
        EXPECT_EQ(r.multiDisk, c.multi);
        EXPECT_EQ(r.format, c.fmt);
        EXPECT_EQ(r.verify, c.verify);
        EXPECT_EQ(r.recurse, c.rec);
        EXPECT_EQ(r.paths, c.paths);
        EXPECT_EQ(r.move, c.move);
        EXPECT_EQ(r.comment, c.comment);
        EXPECT_EQ(r.remove, c.remove);
        EXPECT_EQ(r.level, c.level);
        // Presence is compared before the text, so a missing password fails here and is not
        // dereferenced below.
        EXPECT_EQ(r.password.has_value(), c.password != nullptr);
        if (c.password && r.password) {
            EXPECT_EQ(*r.password, c.password);
        }
        EXPECT_EQ(r.tempDir.has_value(), c.temp != nullptr);
        EXPECT_EQ(r.archive, c.archive);
        EXPECT_EQ(r.specs, c.specs);
    }
    // Refused are an unknown letter, a level that -e does not take, and a command without an
    // archive.
    EXPECT_NE(parsePkzip("-q c:\\x.zip").error, "");
    EXPECT_NE(parsePkzip("-e7 c:\\x.zip").error, "");
    EXPECT_NE(parsePkzip("-r").error, "");
}

TEST(Pkzip, ZipOptionsAndExitTable) {
    // For Info-ZIP's zip, "-@" reads the names from standard input and "-nw" turns wildcards off,
    // so a name with such characters stands for itself. "-j" drops the directories and appears
    // only while paths is false.
    PkzipRequest r;
    r.level = 0;
    r.update = true;
    EXPECT_EQ(zipOptionsFor(r), (std::vector<std::string>{"-nw", "-@", "-0", "-u", "-j"}));
    r.paths = true;
    r.update = false;
    // Level -1 adds no option and leaves zip at its default, while 0 above became "-0", so the two
    // must not be mixed up.
    r.level = -1;
    EXPECT_EQ(zipOptionsFor(r), (std::vector<std::string>{"-nw", "-@"}));
    // The codes 2, 3 and 8 all become 3, and 9 becomes 255. The 77 is not in the table and so
    // comes out as 16, the fallback given to mapExitCode.
    struct { int zip, pk; } rows[] = {{0, 0}, {2, 3}, {3, 3}, {4, 4}, {8, 3}, {9, 255},
                                      {12, 12}, {14, 14}, {15, 15}, {18, 18}, {77, 16}};
    for (auto row : rows) EXPECT_EQ(mapExitCode(pkzipExitTable(), row.zip, 16), row.pk) << row.zip;
}

TEST(Pkunzip, CommandLinesTheCallersCompose) {
    // The prefix provides the directories with blanks and the one with a pound sign, written as
    // its two UTF-8 bytes. c:\x is not created, yet its rows parse without error, so the archive
    // need not exist at this stage.
    testsupport::TempPrefix prefix;
    prefix.writeFile("drive_c/my arc/a.zip", "x");
    prefix.writeFile("drive_c/tvntmp\xc2\xa3#/keep", "");
    prefix.writeFile("drive_c/dest dir/keep", "");
    // "@file" and "-@file" differ: the first goes to lists, the second to writeList. After the
    // archive a leading "-" can also belong to a member, as "-m.txt" does in the last row.
    struct Case {
        const char* tail;
        bool d, o, n, t;
        const char* password;
        const char* archive;
        std::vector<std::string> members;
        const char* dest;
        std::vector<std::string> lists;
        const char* writeList;
    } cases[] = {
        {" -d c:\\my arc\\a.zip c:\\dest dir\\ ", 1, 0, 0, 0, nullptr, "c:\\my arc\\a.zip", {}, "c:\\dest dir\\", {}, nullptr},
        {" -do -n -smy secret -ep c:\\x\\a.zip c:\\y\\ ", 1, 1, 1, 0, "my secret", "c:\\x\\a.zip", {}, "c:\\y\\", {}, nullptr},
        {" -o c:\\x\\a.zip c:\\y\\ @c:\\tvn2.tmp ", 0, 1, 0, 0, nullptr, "c:\\x\\a.zip", {}, "c:\\y\\", {"c:\\tvn2.tmp"}, nullptr},
        {"c:\\x\\a.zip -@c:\\tvn.tmp", 0, 0, 0, 0, nullptr, "c:\\x\\a.zip", {}, "", {}, "c:\\tvn.tmp"},
        {"c:\\my arc\\a.zip -@c:\\TvN.tmp ", 0, 0, 0, 0, nullptr, "c:\\my arc\\a.zip", {}, "", {}, "c:\\TvN.tmp"},
        {" -t c:\\x\\a.zip", 0, 0, 0, 1, nullptr, "c:\\x\\a.zip", {}, "", {}, nullptr},
        {" -sp w c:\\my arc\\a.zip docs/my file.txt c:\\tvntmp\xc2\xa3#", 0, 0, 0, 0, "p w", "c:\\my arc\\a.zip",
         {"docs/my file.txt"}, "c:\\tvntmp\xc2\xa3#", {}, nullptr},
        {"c:\\x\\a.zip -m.txt c:\\tvntmp\xc2\xa3#", 0, 0, 0, 0, nullptr, "c:\\x\\a.zip", {"-m.txt"},
         "c:\\tvntmp\xc2\xa3#", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tail);
        PkunzipRequest r = parsePkunzip(c.tail);
        EXPECT_EQ(r.error, "");
        EXPECT_EQ(r.directories, c.d);
        EXPECT_EQ(r.overwrite, c.o);
        EXPECT_EQ(r.newer, c.n);
        EXPECT_EQ(r.test, c.t);
        EXPECT_EQ(r.password.has_value(), c.password != nullptr);
        if (c.password && r.password) {
            EXPECT_EQ(*r.password, c.password);
        }
        EXPECT_EQ(r.archive, c.archive);
        EXPECT_EQ(r.members, c.members);
        EXPECT_EQ(r.destination, c.dest);
        EXPECT_EQ(r.lists, c.lists);
        // An absent writeList and a nullptr in the table both become an empty string, so one
        // comparison covers both cases.
        EXPECT_EQ(r.writeList.value_or(""), c.writeList ? c.writeList : "");
    }
    EXPECT_NE(parsePkunzip(" -q c:\\a.zip").error, "");
}

TEST(Pkunzip, OptionsLiteralNamesAndExitCodes) {
    PkunzipRequest r;
    // unzip always writes into an empty staging directory; the options only decide between
    // members that share a path there.
    EXPECT_EQ(unzipOptionsFor(r), (std::vector<std::string>{"-j", "-n"}));
    r.directories = true;
    r.overwrite = true;
    EXPECT_EQ(unzipOptionsFor(r), (std::vector<std::string>{"-o"}));
    r.overwrite = false;
    // newer asks for "-o" as overwrite does, so a later member replaces an earlier one in staging.
    r.newer = true;
    EXPECT_EQ(unzipOptionsFor(r), (std::vector<std::string>{"-o"}));

    // unzip treats member arguments as patterns. Each "[", "*" and "?" is put in brackets of its
    // own to match only itself; a "]" without an opening bracket needs nothing. A "-" is bracketed
    // only at the start, where it would read as an option.
    EXPECT_EQ(unzipLiteral("[x]*?.txt"), "[[]x][*][?].txt");
    EXPECT_EQ(unzipLiteral("-m.txt"), "[-]m.txt");
    EXPECT_EQ(unzipLiteral("a-b, c.txt"), "a-b, c.txt");
    // 12001 names in chunks of at most 5000 give 5000, 5000 and 2001; the odd last name shows that
    // the remainder is not lost.
    std::vector<std::string> names(12001, "n");
    auto chunks = literalNameChunks(names, 5000);
    ASSERT_EQ(chunks.size(), 3u);
    EXPECT_EQ(chunks[2].size(), 2001u);

    // Two codes depend on more than unzip's answer. 9 stays 9 when the archive is absent but
    // becomes 51 when it exists, and 5 becomes 11 when members are encrypted and no password was
    // given. The unlisted 99 comes out as 10.
    struct { int unzip; bool exists, encNoPw; int pk; } rows[] = {
        {0, 1, 0, 0}, {1, 1, 0, 1}, {2, 1, 0, 2}, {3, 1, 0, 3}, {9, 0, 0, 9}, {9, 1, 0, 51},
        {5, 1, 1, 11}, {5, 1, 0, 5}, {11, 1, 0, 11}, {12, 1, 0, 3}, {50, 1, 0, 50}, {51, 1, 0, 51},
        {80, 1, 0, 255}, {82, 1, 0, 11}, {10, 1, 0, 10}, {99, 1, 0, 10}};
    for (auto row : rows)
        EXPECT_EQ(pkunzipCodeFor(row.unzip, row.exists, row.encNoPw), row.pk) << row.unzip;
}

TEST(ArjLha, CommandLinesResponseFileAndTables) {
    ExtractRequest a = parseArj("x c:\\arc\\b.arj c:\\dest\\ ");
    EXPECT_EQ(a.command, 'x');
    EXPECT_FALSE(a.password);
    EXPECT_EQ(a.archive, "c:\\arc\\b.arj");
    EXPECT_EQ(a.destination, "c:\\dest\\");
    // Each part ends in its own way: the password at the "-u" switch, the archive at ".arj", and
    // the destination takes in the rest with its blank.
    a = parseArj("e -gmy pass -u c:\\my arc\\b.arj c:\\de st\\ ");
    EXPECT_EQ(a.command, 'e');
    EXPECT_EQ(a.password.value_or(""), "my pass");
    EXPECT_TRUE(a.newer);
    EXPECT_EQ(a.archive, "c:\\my arc\\b.arj");
    EXPECT_EQ(a.destination, "c:\\de st\\");
    EXPECT_NE(parseArj("l c:\\b.arj").error, "");

    // Each argument has a line of its own, so "-gmy pass" keeps its blank without quotes. The
    // order matters to the comparison: command, switches, archive, destination.
    auto lines = arjResponseLines(a, "/h/b.arj", "/d/", false);
    EXPECT_EQ(lines, (std::vector<std::string>{"-@", "e", "-gmy pass", "-jyc", "-u", "-jyo", "/h/b.arj", "/d/"}));
    a.newer = false;
    a.password.reset();
    // Without newer, "-n" takes the place of "-u" and "-jyo"; passing true as the last argument,
    // as below, leaves "-n" out too.
    EXPECT_EQ(arjResponseLines(a, "/h/b.arj", "/d/", false),
              (std::vector<std::string>{"-@", "e", "-jyc", "-n", "/h/b.arj", "/d/"}));
    EXPECT_EQ(arjResponseLines(a, "/h/b.arj", "/d/", true),
              (std::vector<std::string>{"-@", "e", "-jyc", "/h/b.arj", "/d/"}));
    // ARJ's own codes pass through unchanged. None of them is 2, so a code missing from the table
    // would show up as the fallback.
    for (int code : {0, 1, 3, 5, 6, 7, 9}) EXPECT_EQ(mapExitCode(arjExitTable(), code, 2), code);

    ExtractRequest l = parseLha("e c:\\arc\\b.lzh c:\\dest\\ ");
    EXPECT_EQ(l.command, 'e');
    // The "i" makes lhasa ignore stored directories, which is what the e command means. The x
    // command below differs only by leaving it out. "f" overwrites without asking and "w=" names
    // the directory to extract into.
    EXPECT_EQ(lhasaArguments(l, "/h/b.lzh", "/d/tmp"), (std::vector<std::string>{"-xifw=/d/tmp", "/h/b.lzh"}));
    l.command = 'x';
    EXPECT_EQ(lhasaArguments(l, "/h/b.lzh", "/d/tmp"), (std::vector<std::string>{"-xfw=/d/tmp", "/h/b.lzh"}));
    EXPECT_EQ(mapExitCode(lhaExitTable(), 0, 2), 0);
    EXPECT_EQ(mapExitCode(lhaExitTable(), 1, 2), 1);
    EXPECT_EQ(mapExitCode(lhaExitTable(), 255, 2), 2);

    // A ".." inside the path is judged by where it leads: "a/../../b.txt" goes down one level and
    // up two, so it ends above the start and is refused. An absolute path is refused as well.
    EXPECT_TRUE(isSafeRelativePath("a/b.txt"));
    EXPECT_FALSE(isSafeRelativePath("../b.txt"));
    EXPECT_FALSE(isSafeRelativePath("a/../../b.txt"));
    EXPECT_FALSE(isSafeRelativePath("/etc/passwd"));
}

TEST(ZipTools, CommentTextDamagedMembersAndArguments) {
    // LF, CR LF and a lone CR each become one CR LF; the existing pair is not doubled. A closing
    // Ctrl-Z, the DOS end-of-text mark, is dropped.
    EXPECT_EQ(commentFromText("a\nb\r\nc\rd"), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(commentFromText("line\r\n\x1a"), "line\r\n");
    // A zip archive stores its comment length in 16 bits, so 65535 bytes is the most that fits and
    // the rest is cut off.
    EXPECT_EQ(commentFromText(std::string(70000, 'x')).size(), 65535u);
    std::string out =
        "Archive:  x.zip\n    testing: r1.bin                   OK\n"
        "    testing: my r2.bin                bad CRC 1234abcd  (should be 00000000)\n"
        "    testing: r3.bin                  error:  invalid compressed data to inflate\n";
    // The name ends at the run of blanks before the verdict, so "my r2.bin" keeps its single
    // blank. Both wordings count as damage, "bad CRC" and "error:", and the member marked OK is
    // left out.
    EXPECT_EQ(damagedMembers(out), (std::vector<std::string>{"my r2.bin", "r3.bin"}));
    Zip2exeRequest z = parseZip2exe(" -e c:\\dir\\a.exe c:\\ ");
    EXPECT_TRUE(z.reverse);
    EXPECT_EQ(z.source, "c:\\dir\\a.exe");
    EXPECT_EQ(z.destination, "c:\\");
    z = parseZip2exe("c:\\dir\\a.zip c:\\out");
    EXPECT_FALSE(z.reverse);
    EXPECT_EQ(z.destination, "c:\\out");
    // In the zip format 8 is deflate and 12 is bzip2.
    EXPECT_TRUE(sfxSupportsMethod(8));
    EXPECT_FALSE(sfxSupportsMethod(12));
    // The whole tail is one file name, so inner blanks need no quotes; only the outer blanks and a
    // surrounding pair of quotes are removed.
    EXPECT_EQ(windowsFileArgument(" c:\\tvntmp\xc2\xa3#\\my file.txt "), "c:\\tvntmp\xc2\xa3#\\my file.txt");
    EXPECT_EQ(windowsFileArgument("\"c:\\a b.txt\""), "c:\\a b.txt");
    // The value is wrapped in double quotes to hold its blank. A password that contains such a
    // quote cannot be wrapped this way, so there is no value at all.
    EXPECT_EQ(passwordOptionValue("a b").value_or(""), "-P \"a b\"");
    EXPECT_FALSE(passwordOptionValue("a\"b"));
}

// The start the restoring stand-ins share: the archive a DOS name gives, and the destination
// a missing directory becomes (the stand-in's own words and codes for each failure).
TEST(StandIn, ArchiveLookupAndDestination) {
    testsupport::TempPrefix prefix;
    prefix.writeFile("drive_c/backup/keep", "");         // a directory named like the archive
    prefix.writeFile("drive_c/backup.zip", "PK");
    prefix.writeFile("drive_c/docs.arj", "x");
    // Every failure has a different number, so a check also shows which field the code came from.
    const StandIn s = {.banner = "TEST", .badCommand = 7, .archiveExtension = ".zip",
                       .notFoundWords = "Missing: ", .notFound = 9, .destinationFull = 5,
                       .destinationFailed = 6, .stagingFailed = 8};
    int code = 0;
    auto found = findArchive(s, "c:\\backup", &code);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->filename(), "backup.zip");
    EXPECT_EQ(findArchive(s, "c:\\docs.arj", &code)->filename(), "docs.arj");
    EXPECT_FALSE(findArchive(s, "c:\\docs", &code).has_value());   // only its own extension
    EXPECT_EQ(code, 9);
    EXPECT_EQ(refuseRequest(s, "No archive named.", std::nullopt), 7);
    EXPECT_EQ(refuseRequest(s, "", std::string("a\"b")), 7);
    EXPECT_FALSE(refuseRequest(s, "", std::string("my secret")).has_value());

    Destination d = destinationOf("c:\\new dir\\");
    EXPECT_EQ(d.text, "c:\\new dir\\");
    // An empty result means that the destination can be used. The check that follows shows that
    // the missing directory has been created by then.
    EXPECT_FALSE(refuseDestination(s, d).has_value());
    EXPECT_TRUE(std::filesystem::is_directory(prefix.driveC() / "new dir"));
    prefix.writeFile("drive_c/plain", "");
    EXPECT_EQ(refuseDestination(s, destinationOf("c:\\plain\\sub\\")), 6);   // a file on the way
    // Without a destination the files go to the current directory.
    EXPECT_EQ(destinationOf("").path, plat::DosWorld::instance().currentHostDirectory());
}

// The blocks of a header's extra field, as the Zip64 sizes, the local offsets and the Unicode
// path are read from them; a length running past the field ends the walk.
TEST(ZipTools, ExtraFieldBlocks) {
    // A block is a two-byte id and a two-byte length, low byte first, followed by that many bytes
    // of data. The explicit string lengths are needed because the data holds zero bytes, where a
    // plain literal would be cut off.
    const std::string extra = std::string("\x55\x54\x01\x00\x07", 5) + std::string("\x01\x00\x08\x00", 4) +
                              std::string("\x10\x00\x00\x00\x01\x00\x00\x00", 8) +
                              std::string("\x75\x70\x09\x00\x01", 5);
    auto zip64 = extraBlock(extra, 0x0001);
    ASSERT_TRUE(zip64.has_value());
    // The value is above 32 bits, so it comes out right only if both halves of the eight bytes are
    // read.
    EXPECT_EQ(le64(reinterpret_cast<const unsigned char*>(zip64->data())), 0x100000010ull);
    EXPECT_EQ(extraBlock(extra, 0x5455).value_or("?"), std::string_view("\x07", 1));
    EXPECT_FALSE(extraBlock(extra, 0x7075).has_value());   // says 9 bytes, holds 1
    EXPECT_FALSE(extraBlock(extra, 0x000A).has_value());
    EXPECT_FALSE(extraBlock("", 0x0001).has_value());
}
