#include "zipextract.h"

#include <fcntl.h>
#include <isa-l/igzip_lib.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/writeall.h"
#include "zipcrypto.h"
#include "zipfile.h"

namespace dosprogs {

namespace {

constexpr std::size_t kInBlock = 1u << 20;    // read from the archive at a time
constexpr std::size_t kOutBlock = 256u << 10; // inflated at a time
constexpr std::uint64_t k4G = std::uint64_t(1) << 32;

// A member whose sizes a writer got wrong by a multiple of 4 GiB (it kept only 32 bits, or added
// 2^32) still counts as whole when its data and CRC agree, as other readers take it; beyond
// this much more than the directory says, decoding stops.
constexpr std::uint64_t kWrapSlack = 16 * k4G;

struct WorkerBuffers {
    std::unique_ptr<unsigned char[]> in{new unsigned char[kInBlock]};
    std::unique_ptr<unsigned char[]> out{new unsigned char[kOutBlock]};
    inflate_state inflater;
};

std::int64_t dosTimeToUnix(std::uint32_t dos) {
    std::tm tm{};
    tm.tm_year = int((dos >> 25) & 0x7F) + 80;
    tm.tm_mon = int((dos >> 21) & 0x0F) - 1;
    tm.tm_mday = int((dos >> 16) & 0x1F);
    tm.tm_hour = int((dos >> 11) & 0x1F);
    tm.tm_min = int((dos >> 5) & 0x3F);
    tm.tm_sec = int(dos & 0x1F) * 2;
    tm.tm_isdst = -1;
    return std::int64_t(std::mktime(&tm));
}

// The modification time of the extended timestamp block (0x5455), when it carries one.
std::int64_t extendedMtime(std::string_view extra) {
    std::optional<std::string_view> ut = extraBlock(extra, 0x5455);
    if (!ut || ut->size() < 5 || !((*ut)[0] & 1)) return -1;
    const auto* p = reinterpret_cast<const unsigned char*>(ut->data()) + 1;
    return std::int64_t(std::int32_t(le32(p)));
}

// Writes all of it; the errno of a write that failed in `err`.
bool writeOut(int fd, const unsigned char* p, std::size_t n, int* err) {
    if (plat::writeAll(fd, reinterpret_cast<const char*>(p), n)) return true;
    *err = errno;
    return false;
}

// A staged file complete: the member's mode and modification time.
void finishStaged(int out, const ExtractMember& m, ExtractOutcome* o) {
    if (::fchmod(out, m.mode ? m.mode & 0777 : 0666) != 0) {
        *o = {Extracted::WriteFailed, errno};
        return;
    }
    const std::int64_t t = m.mtime >= 0 ? m.mtime : dosTimeToUnix(m.dosTime);
    struct timespec times[2] = {{0, UTIME_NOW}, {time_t(t), 0}};
    ::futimens(out, times);
}

// Where a member's data start behind its local header, when they lie whole in the file.
bool dataStart(int fd, std::uint64_t fileSize, const ExtractMember& m, std::uint64_t* at) {
    unsigned char h[30];
    if (m.localOffset > fileSize || fileSize - m.localOffset < sizeof h || !preadAll(fd, h, sizeof h, m.localOffset) ||
        le32(h) != zipfmt::kLocalSig)
        return false;
    const std::uint64_t head = 30 + std::uint64_t(le16(h + 26)) + le16(h + 28);
    const std::uint64_t room = fileSize - m.localOffset;
    if (head > room || m.csize > room - head) return false;
    *at = m.localOffset + head;
    return true;
}

class MemberJob {
public:
    MemberJob(int archiveFd, std::uint64_t fileSize, int stageFd, const ExtractMember& m, const std::string& pw,
              WorkerBuffers* b, const std::function<bool()>& stop)
        : fd_(archiveFd), fileSize_(fileSize), stage_(stageFd), m_(m), password_(pw), b_(b), stop_(stop) {}

    ExtractOutcome run() {
        ExtractOutcome o;
        o.status = locateData();
        if (o.status != Extracted::Good) return o;
        if (m_.link) return writeLink();
        int out = ::openat(stage_, m_.stagedName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                           0600);
        if (out < 0) return {Extracted::WriteFailed, errno};
        o = copyData(out);
        // An encrypted member that does not decode is one the password does not fit: the check
        // byte lets one wrong password in 256 through.
        if ((m_.flags & zipfmt::kFlagEncrypted) && (o.status == Extracted::BadCrc || o.status == Extracted::Incomplete))
            o.status = Extracted::WrongPassword;
        if (o.status == Extracted::Good) finishFile(out, &o);
        if (::close(out) != 0 && o.status == Extracted::Good) o = {Extracted::WriteFailed, errno};
        if (o.status != Extracted::Good) ::unlinkat(stage_, m_.stagedName.c_str(), 0);
        return o;
    }

    // Good outcomes name the staged file below `prefix`.
    ExtractOutcome runIn(const std::string& prefix) {
        ExtractOutcome o = run();
        if (o.status == Extracted::Good) o.staged = prefix + m_.stagedName;
        return o;
    }

private:
    // Finds where the member's data start, behind its local header, and checks that all of
    // them lie inside the file.
    Extracted locateData() {
        if (!dataStart(fd_, fileSize_, m_, &data_)) return Extracted::BadHeader;
        available_ = m_.csize;
        return Extracted::Good;
    }

    ExtractOutcome writeLink() {
        if (m_.csize > 4096 || m_.method != 0 || (m_.flags & zipfmt::kFlagEncrypted)) return {Extracted::Incomplete, 0};
        std::string target(std::size_t(m_.csize), '\0');
        if (available_ < m_.csize || !preadAll(fd_, target.data(), target.size(), data_))
            return {Extracted::Incomplete, 0};
        std::uint32_t crc = std::uint32_t(crc32(0, reinterpret_cast<const Bytef*>(target.data()), uInt(target.size())));
        if (crc != m_.crc) return {Extracted::BadCrc, 0};
        if (target.empty() || target.find('\0') != std::string::npos) return {Extracted::Incomplete, 0};
        if (::symlinkat(target.c_str(), stage_, m_.stagedName.c_str()) != 0) return {Extracted::WriteFailed, errno};
        return {Extracted::Good, 0};
    }

    // Reads the next block of the member's (encrypted) data; 0 at its end, -1 on a read error.
    ssize_t readIn() {
        const std::size_t want = std::size_t(std::min<std::uint64_t>(kInBlock, available_ - consumed_));
        if (want == 0) return 0;
        ssize_t r;
        do r = ::pread(fd_, b_->in.get(), want, off_t(data_ + consumed_));
        while (r < 0 && errno == EINTR);
        if (r <= 0) return -1;
        consumed_ += std::uint64_t(r);
        if (crypto_) crypto_->decrypt(reinterpret_cast<char*>(b_->in.get()), std::size_t(r));
        return r;
    }

    // ZIP 2.0: the twelve bytes in front of the data, whose last byte the password must turn
    // into the CRC's (or, with a data descriptor, the time's) high byte.
    bool openEncryption() {
        if (!(m_.flags & zipfmt::kFlagEncrypted)) return true;
        if (available_ < 12) return false;
        unsigned char head[12];
        if (!preadAll(fd_, head, 12, data_)) return false;
        crypto_.emplace(password_);
        crypto_->decrypt(reinterpret_cast<char*>(head), 12);
        data_ += 12;
        available_ -= 12;
        const unsigned char check = (m_.flags & zipfmt::kFlagDescriptor) ? (m_.dosTime >> 8) & 0xFF : m_.crc >> 24;
        return head[11] == check;
    }

    ExtractOutcome copyData(int out) {
        if (!openEncryption()) return {Extracted::WrongPassword, 0};
        std::uint32_t crc = 0;
        std::uint64_t total = 0;
        bool ended = false;
        int err = 0;
        if (m_.method == 0) {
            for (;;) {
                if (stop_ && stop_()) return {Extracted::Interrupted, 0};
                ssize_t n = readIn();
                if (n < 0) return {Extracted::Incomplete, 0};
                if (n == 0) break;
                crc = std::uint32_t(crc32(crc, b_->in.get(), uInt(n)));
                if (!writeOut(out, b_->in.get(), std::size_t(n), &err)) return {Extracted::WriteFailed, err};
                total += std::uint64_t(n);
            }
            ended = consumed_ == available_;
        } else {
            inflate_state& s = b_->inflater;
            isal_inflate_init(&s);
            s.crc_flag = ISAL_GZIP_NO_HDR;
            for (;;) {
                if (stop_ && stop_()) return {Extracted::Interrupted, 0};
                if (s.avail_in == 0) {
                    ssize_t n = readIn();
                    if (n < 0) return {Extracted::Incomplete, 0};
                    s.next_in = b_->in.get();
                    s.avail_in = std::uint32_t(n);
                }
                const bool inputLeft = s.avail_in > 0;
                s.next_out = b_->out.get();
                s.avail_out = std::uint32_t(kOutBlock);
                const int r = isal_inflate(&s);
                if (r < 0 || r == ISAL_NEED_DICT) return {Extracted::Incomplete, 0};
                const std::size_t got = kOutBlock - s.avail_out;
                total += got;
                if (total > m_.usize + kWrapSlack) return {Extracted::Incomplete, 0};
                if (got > 0 && !writeOut(out, b_->out.get(), got, &err)) return {Extracted::WriteFailed, err};
                if (s.block_state == ISAL_BLOCK_FINISH) {
                    ended = true;
                    break;
                }
                if (got == 0 && !inputLeft) break;   // the data end before the stream does
            }
            crc = s.crc;
        }
        if (!ended) return {Extracted::Incomplete, 0};
        const bool sizeFits = std::uint32_t(total) == std::uint32_t(m_.usize);   // see kWrapSlack
        if (crc != m_.crc || !sizeFits) return {total < m_.usize ? Extracted::Incomplete : Extracted::BadCrc, 0};
        return {Extracted::Good, 0};
    }

    void finishFile(int out, ExtractOutcome* o) { finishStaged(out, m_, o); }

    int fd_;
    std::uint64_t fileSize_;
    int stage_;
    const ExtractMember& m_;
    const std::string& password_;
    WorkerBuffers* b_;
    const std::function<bool()>& stop_;
    std::uint64_t data_ = 0, available_ = 0, consumed_ = 0;
    std::optional<ZipCrypto> crypto_;
};

// A member inflated in segments side by side: each starts at a restart with a fresh inflater
// and writes its part of the one staged file where it belongs.
constexpr std::uint64_t kSplitFrom = std::uint64_t(16) << 20;     // members at least this big
constexpr std::uint64_t kSegmentAtLeast = std::uint64_t(4) << 20;  // bytes of the file a segment gives

struct Segment {
    zipfmt::Restart from, to;
};

struct SplitMember {
    std::uint64_t dataAt = 0;             // where its data start in the archive
    std::vector<Segment> segments;
    std::mutex m;
    int fd = -1;                          // the staged file, made by the first segment to start
    bool openFailed = false;
    std::vector<std::uint32_t> crcs;
    std::size_t left = 0;                 // segments not ended yet
    bool failed = false;
};

// The segments of a member worth cutting: restarts chosen so that each gives at least about
// `atLeast` bytes of the file.
std::vector<Segment> segmentsOf(const ExtractMember& m, std::uint64_t atLeast) {
    std::vector<Segment> out;
    zipfmt::Restart from;
    for (const zipfmt::Restart& r : m.restarts) {
        if (r.file - from.file < atLeast) continue;
        out.push_back({from, r});
        from = r;
    }
    if (out.empty()) return out;
    if (m.usize - from.file < atLeast / 2) from = out.back().from, out.pop_back();   // no small tail
    out.push_back({from, zipfmt::Restart{m.csize, m.usize}});
    return out;
}

// Inflates one segment into its place; its CRC in *crc. False when it does not decode to
// exactly its bytes (the last one to the end of the stream, the others to a block boundary).
bool inflateSegment(int archiveFd, int outFd, std::uint64_t dataAt, const Segment& seg, bool last,
                    WorkerBuffers* b, const std::function<bool()>& stop, std::uint32_t* crc) {
    inflate_state& s = b->inflater;
    isal_inflate_init(&s);
    s.crc_flag = ISAL_GZIP_NO_HDR;
    const std::uint64_t want = seg.to.file - seg.from.file, have = seg.to.data - seg.from.data;
    std::uint64_t consumed = 0, produced = 0;
    for (;;) {
        if (stop && stop()) return false;
        if (s.avail_in == 0 && consumed < have) {
            const std::size_t n = std::size_t(std::min<std::uint64_t>(kInBlock, have - consumed));
            if (!preadAll(archiveFd, b->in.get(), n, dataAt + seg.from.data + consumed)) return false;
            consumed += n;
            s.next_in = b->in.get();
            s.avail_in = std::uint32_t(n);
        }
        const bool inputLeft = s.avail_in > 0 || consumed < have;
        s.next_out = b->out.get();
        s.avail_out = std::uint32_t(kOutBlock);
        const int r = isal_inflate(&s);
        if (r < 0 || r == ISAL_NEED_DICT) return false;
        const std::size_t got = kOutBlock - s.avail_out;
        if (produced + got > want) return false;
        if (got > 0 && !plat::pwriteAll(outFd, reinterpret_cast<const char*>(b->out.get()), got,
                                        off_t(seg.from.file + produced)))
            return false;
        produced += got;
        if (s.block_state == ISAL_BLOCK_FINISH) {
            if (!last) return false;
            break;
        }
        if (got == 0 && !inputLeft) {
            if (last) return false;   // the stream should have ended here
            break;
        }
    }
    *crc = s.crc;
    // A segment before the last ends where a block ends, on a byte boundary (the writer's empty
    // stored block): where one reader going through the whole stream sees a block begin too.
    // (Asked for more, ISA-L has begun the next header, without a bit of it.)
    const bool atBoundary = last || ((s.block_state == ISAL_BLOCK_NEW_HDR || s.block_state == ISAL_BLOCK_HDR) &&
                                     s.read_in_length == 0 && s.tmp_in_size == 0);
    return produced == want && consumed == have && s.avail_in == 0 && atBoundary;
}

}  // namespace

bool engineReads(std::uint16_t method, std::uint16_t flags, bool havePassword) {
    if (method != 0 && method != 8) return false;
    if (flags & 0x0040) return false;   // strong encryption
    return !(flags & zipfmt::kFlagEncrypted) || havePassword;
}

std::int64_t memberMtime(const CentralEntry& e) {
    const std::int64_t t = extendedMtime(e.extra);
    return t >= 0 ? t : dosTimeToUnix(e.dosTime);
}

ExtractMember extractMemberOf(const CentralEntry& e, std::uint64_t shift, std::string staged) {
    ExtractMember m;
    m.localOffset = e.offset + shift;
    m.csize = e.csize;
    m.usize = e.usize;
    m.crc = e.crc;
    m.method = e.method;
    m.flags = e.flags;
    m.dosTime = e.dosTime;
    m.mtime = memberMtime(e);   // here, on the caller's thread: not side by side in the workers
    if ((e.madeBy >> 8) == 3) {
        const std::uint32_t unixMode = e.externalAttr >> 16;
        m.link = (unixMode & S_IFMT) == S_IFLNK;
        m.mode = unixMode & 0777;
    }
    if (!m.mode && (e.externalAttr & 0x01)) m.mode = 0444;   // MS-DOS read-only
    if (m.method == 8 && !(m.flags & zipfmt::kFlagEncrypted) && !m.link) m.restarts = readRestarts(e.extra, m.csize, m.usize);
    m.stagedName = std::move(staged);
    return m;
}

bool readExtractDirectory(int fd, std::vector<CentralEntry>* out) {
    out->clear();
    const ZipEnd d = readZipEnd(fd);
    if (!d.found || d.zip64Lost || d.centralSize > d.centralEnd || d.centralOffset > d.centralEnd - d.centralSize ||
        d.centralSize > (std::uint64_t(1) << 31))
        return false;
    const std::uint64_t cdStart = d.centralEnd - d.centralSize;
    const std::uint64_t shift = cdStart - d.centralOffset;
    std::string cd;
    if (d.centralSize > 0 && !readExactlyAt(fd, cdStart, std::size_t(d.centralSize), &cd)) return false;
    std::size_t at = 0;
    for (std::uint64_t n = 0; n < d.entryCount; ++n) {
        CentralEntry ce;
        const auto next = readCentralHeader(cd, at, &ce);
        if (!next || *next > cd.size()) return false;
        readZip64Values(&ce);
        if (ce.offset >= d.centralOffset) return false;   // a member's header lies before the directory
        ce.offset += shift;
        out->push_back(std::move(ce));
        at = *next;
    }
    return true;
}

std::string stagedName(std::size_t i) { return "m" + std::to_string(i); }

unsigned workerCount(unsigned cap) {
    cpu_set_t set;
    CPU_ZERO(&set);
    int n = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    if (n <= 0) n = int(std::max(1u, std::thread::hardware_concurrency()));
    return std::max(1u, std::min(cap, unsigned(n)));
}

void extractMembers(int archiveFd, int stageDirFd, const std::vector<ExtractMember>& members,
                    const std::string& password, unsigned threads,
                    const std::function<void(std::size_t, const ExtractOutcome&)>& done,
                    const std::function<bool()>& stop) {
    if (members.empty()) return;
    struct stat st {};
    const std::uint64_t fileSize = ::fstat(archiveFd, &st) == 0 ? std::uint64_t(st.st_size) : 0;
    // What the workers take one after the other: whole members, and the segments of the big
    // members that have restarts.
    constexpr std::size_t kWhole = SIZE_MAX;
    struct Task {
        std::size_t member, segment;
    };
    std::vector<Task> tasks;
    std::vector<std::unique_ptr<SplitMember>> split(members.size());
    for (std::size_t i = 0; i < members.size(); ++i) {
        const ExtractMember& m = members[i];
        if (threads > 1 && !m.skip && !m.restarts.empty() && m.usize >= kSplitFrom) {
            auto sp = std::make_unique<SplitMember>();
            sp->segments = segmentsOf(m, std::max<std::uint64_t>(kSegmentAtLeast, m.usize / (std::uint64_t(threads) * 2)));
            if (sp->segments.size() >= 2 && dataStart(archiveFd, fileSize, m, &sp->dataAt)) {
                sp->crcs.assign(sp->segments.size(), 0);
                sp->left = sp->segments.size();
                for (std::size_t k = 0; k < sp->segments.size(); ++k) tasks.push_back({i, k});
                split[i] = std::move(sp);
                continue;
            }
        }
        tasks.push_back({i, kWhole});
    }
    threads = std::max(1u, std::min<unsigned>(threads, unsigned(tasks.size())));

    std::mutex mu;
    std::condition_variable cv;
    std::deque<std::pair<std::size_t, ExtractOutcome>> finished;
    // Members are reported in their order: one that ends before those in front of it waits.
    std::vector<std::optional<ExtractOutcome>> ended(members.size());
    std::size_t reported = 0;
    std::atomic<std::size_t> next{0};
    std::atomic<bool> stopped{false};
    unsigned running = threads;
    // The workers ask one shared flag; the caller's stop() is asked on the calling thread only.
    const std::function<bool()> stopFlag = [&] { return stopped.load(std::memory_order_relaxed); };

    auto work = [&](unsigned worker) {
        WorkerBuffers buffers;
        std::string prefix = "w" + std::to_string(worker);
        int dir = -1;
        if (::mkdirat(stageDirFd, prefix.c_str(), 0700) == 0)
            dir = ::openat(stageDirFd, prefix.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) prefix.clear();
        else prefix += '/';
        const int into = dir >= 0 ? dir : stageDirFd;
        for (;;) {
            const std::size_t t = next.fetch_add(1);
            if (t >= tasks.size()) break;
            const std::size_t i = tasks[t].member;
            const ExtractMember& m = members[i];
            ExtractOutcome o;
            if (tasks[t].segment == kWhole) {
                if (stopped.load()) o.status = Extracted::Interrupted;
                else if (m.skip) o.status = Extracted::Skipped;
                else o = MemberJob(archiveFd, fileSize, into, m, password, &buffers, stopFlag).runIn(prefix);
            } else {
                SplitMember& sp = *split[i];
                const std::size_t k = tasks[t].segment;
                int fd;
                {
                    std::lock_guard<std::mutex> lock(sp.m);
                    if (sp.fd < 0 && !sp.openFailed) {
                        sp.fd = ::openat(stageDirFd, m.stagedName.c_str(),
                                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                        sp.openFailed = sp.fd < 0;
                    }
                    fd = sp.fd;
                }
                std::uint32_t crc = 0;
                const bool ok = fd >= 0 && inflateSegment(archiveFd, fd, sp.dataAt, sp.segments[k],
                                                          k + 1 == sp.segments.size(), &buffers, stopFlag, &crc);
                {
                    std::lock_guard<std::mutex> lock(sp.m);
                    sp.crcs[k] = crc;
                    sp.failed = sp.failed || !ok;
                    if (--sp.left > 0) continue;   // another worker ends the member
                }
                // The last segment ended: the member is whole when all decoded and their CRCs
                // joined are its CRC; else it is read again as one stream, here.
                bool good = !sp.failed && !stopped.load();
                if (good) {
                    std::uint32_t all = sp.crcs[0];
                    for (std::size_t j = 1; j < sp.segments.size(); ++j)
                        all = std::uint32_t(crc32_combine(all, sp.crcs[j],
                                                          z_off_t(sp.segments[j].to.file - sp.segments[j].from.file)));
                    good = all == m.crc;
                }
                if (good) {
                    o.status = Extracted::Good;
                    finishStaged(fd, m, &o);
                    good = o.status == Extracted::Good;
                }
                if (fd >= 0 && ::close(fd) != 0) good = false;
                if (good) {
                    o.staged = m.stagedName;
                } else {
                    if (fd >= 0) ::unlinkat(stageDirFd, m.stagedName.c_str(), 0);
                    if (stopped.load()) o = {Extracted::Interrupted, 0};
                    else o = MemberJob(archiveFd, fileSize, into, m, password, &buffers, stopFlag).runIn(prefix);
                }
            }
            std::lock_guard<std::mutex> lock(mu);
            finished.emplace_back(i, o);
            cv.notify_one();
        }
        if (dir >= 0) ::close(dir);
        std::lock_guard<std::mutex> lock(mu);
        --running;
        cv.notify_one();
    };
    std::vector<std::thread> pool;
    pool.reserve(threads);
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work, t);

    std::unique_lock<std::mutex> lock(mu);
    for (;;) {
        cv.wait_for(lock, std::chrono::milliseconds(100), [&] { return !finished.empty() || running == 0; });
        if (stop && !stopped.load()) {
            lock.unlock();
            if (stop()) stopped.store(true);
            lock.lock();
        }
        if (finished.empty()) {
            if (running == 0) break;
            continue;
        }
        std::deque<std::pair<std::size_t, ExtractOutcome>> batch;
        batch.swap(finished);
        lock.unlock();
        for (const auto& [i, o] : batch) ended[i] = o;
        while (reported < members.size() && ended[reported]) {
            done(reported, *ended[reported]);
            ++reported;
        }
        lock.lock();
    }
    lock.unlock();
    for (std::thread& t : pool) t.join();
}

}  // namespace dosprogs
