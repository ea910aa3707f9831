#include "zipwriter.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "spawn.h"
#include "zipcrypto.h"
#include "zipdirectory.h"
#include "utf8flag.h"

namespace dosprogs {

using namespace zipfmt;

namespace {

constexpr int kDictBytes = 32 * 1024;
// A member this close to 4 GB gets Zip64 sizes in its local header from the start: deflate can
// make data a little larger than it was.
constexpr std::int64_t kZip64LocalFrom = std::int64_t(k32) - (std::int64_t(64) << 20);

// The new archive as it grows: buffered appends, patches of headers already written, copies of
// old members, and a step back when a member has to go again.
class Output {
public:
    explicit Output(int fd) : fd_(fd) {}
    std::uint64_t pos() const { return flushed_ + buf_.size(); }
    int error() const { return err_; }
    // The old archive ended before a member it lists: it is damaged, not the disk.
    bool sourceShort() const { return sourceShort_; }

    void put(const std::string& s) { put(s.data(), s.size()); }
    void put(const char* p, std::size_t n) {
        if (buf_.size() + n > kBuffer) flush();
        if (n > kBuffer) writeOut(p, n);
        else buf_.append(p, n);
    }
    void patch(std::uint64_t at, const std::string& s) {
        if (at >= flushed_) {
            std::memcpy(buf_.data() + (at - flushed_), s.data(), s.size());
        } else if (!err_ && ::pwrite(fd_, s.data(), s.size(), off_t(at)) != ssize_t(s.size())) {
            err_ = errno ? errno : EIO;
        }
    }
    void copyFrom(int in, std::uint64_t at, std::uint64_t n) {
        flush();
        while (!err_ && n > 0) {
            loff_t from = loff_t(at);
            ssize_t r = ::copy_file_range(in, &from, fd_, nullptr, n, 0);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                if (r == 0 || errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP) {
                    copyByReading(in, at, n);
                    return;
                }
                err_ = errno;
                return;
            }
            at += std::uint64_t(r);
            n -= std::uint64_t(r);
            flushed_ += std::uint64_t(r);
        }
    }
    void backTo(std::uint64_t at) {
        if (at >= flushed_) {
            buf_.resize(at - flushed_);
            return;
        }
        buf_.clear();
        if (!err_ && (::ftruncate(fd_, off_t(at)) != 0 || ::lseek(fd_, off_t(at), SEEK_SET) < 0)) err_ = errno;
        flushed_ = at;
    }
    void flush() {
        if (buf_.empty()) return;
        writeOut(buf_.data(), buf_.size());
        buf_.clear();
    }

private:
    static constexpr std::size_t kBuffer = 4 << 20;
    void writeOut(const char* p, std::size_t n) {
        while (!err_ && n > 0) {
            ssize_t w = ::write(fd_, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                err_ = w < 0 ? errno : ENOSPC;
                return;
            }
            p += w;
            n -= std::size_t(w);
            flushed_ += std::uint64_t(w);
        }
    }
    void copyByReading(int in, std::uint64_t at, std::uint64_t n) {
        std::string b(std::min<std::uint64_t>(n, kBuffer), '\0');
        while (!err_ && n > 0) {
            std::size_t k = std::size_t(std::min<std::uint64_t>(n, b.size()));
            if (!preadAll(in, b.data(), k, at)) {
                err_ = errno ? errno : EIO;
                sourceShort_ = true;
                return;
            }
            writeOut(b.data(), k);
            at += k;
            n -= k;
        }
    }
    int fd_;
    std::uint64_t flushed_ = 0;
    std::string buf_;
    int err_ = 0;
    bool sourceShort_ = false;
};

// One piece of one file, compressed by a worker.
struct Piece {
    std::size_t source = 0;
    std::int64_t offset = 0, length = 0;
    bool last = false;
    // the result
    bool ready = false;
    int error = 0;               // errno of a failed open or read
    bool stored = false;         // data is the file itself (nothing to gain by deflating)
    std::string data;
    std::uint32_t crc = 0;
    std::int64_t rawLength = 0;  // bytes read
    // A piece is deflated as the continuation of the one before: the 32 KB it was primed with
    // must be the last 32 KB the piece before read, or the file changed between the two reads.
    std::string primedWith;
    std::string lastBytes;
};

bool readAt(int fd, std::string* into, std::int64_t at, std::int64_t n, int* err) {
    into->resize(std::size_t(n));
    std::int64_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, into->data() + got, std::size_t(n - got), off_t(at + got));
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {
            *err = errno;
            return false;
        }
        if (r == 0) break;   // the file became shorter: what is there goes in
        got += r;
    }
    into->resize(std::size_t(got));
    return true;
}

class Compressor {
public:
    explicit Compressor(int level) : level_(level) {
        if (level_ > 0) ok_ = deflateInit2(&z_, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    ~Compressor() {
        if (level_ > 0 && ok_) deflateEnd(&z_);
    }
    void run(const std::string& host, Piece* p) {
        int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            p->error = errno;
            return;
        }
        std::string dict;
        bool good = readAt(fd, &raw_, p->offset, p->length, &p->error);
        if (good && level_ > 0 && p->offset > 0)
            good = readAt(fd, &dict, p->offset - kDictBytes, kDictBytes, &p->error);
        ::close(fd);
        if (!good) return;
        p->rawLength = std::int64_t(raw_.size());
        p->crc = std::uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(raw_.data()), raw_.size()));
        if (level_ == 0 || (p->offset == 0 && p->last && raw_.empty())) {
            p->stored = true;
            p->data.swap(raw_);
            return;
        }
        if (!ok_ || deflateReset(&z_) != Z_OK) {
            p->error = ENOMEM;
            return;
        }
        if (!dict.empty())
            deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(dict.data()), uInt(dict.size()));
        p->primedWith.swap(dict);
        if (!p->last) p->lastBytes.assign(raw_, raw_.size() - std::min<std::size_t>(raw_.size(), kDictBytes));
        p->data.resize(deflateBound(&z_, uLong(raw_.size())) + 64);
        z_.next_in = reinterpret_cast<Bytef*>(raw_.data());
        z_.avail_in = uInt(raw_.size());
        z_.next_out = reinterpret_cast<Bytef*>(p->data.data());
        z_.avail_out = uInt(p->data.size());
        int rc = deflate(&z_, p->last ? Z_FINISH : Z_SYNC_FLUSH);
        if ((p->last && rc != Z_STREAM_END) || (!p->last && rc != Z_OK) || z_.avail_in != 0) {
            p->error = ENOMEM;
            return;
        }
        p->data.resize(p->data.size() - z_.avail_out);
        // A whole file that deflating does not make smaller is stored, as zip does.
        if (p->offset == 0 && p->last && p->data.size() >= raw_.size()) {
            p->stored = true;
            p->data.swap(raw_);
        }
    }

private:
    int level_;
    bool ok_ = true;
    z_stream z_{};
    std::string raw_;
};

// The new archive before it is complete: a file without a name where the file system has
// them (nothing is left behind however the program ends, SIGKILL included), else a hidden
// temporary file that an interrupt removes. placeAs() gives it the archive's name.
class NewFile {
public:
    NewFile() = default;
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    ~NewFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!named_.empty()) ::unlink(named_.c_str());
        if (cleanup_) removeCleanup(cleanup_);
    }
    int fd() const { return fd_; }

    bool open(const std::filesystem::path& dir) {
        dir_ = dir;
        if (::access("/proc/self/fd", X_OK) == 0) {
            fd_ = ::open(dir.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
            if (fd_ >= 0) return true;
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != ENOENT && errno != EINVAL) return false;
        }
        std::string tmpl = (dir / ".pkzipXXXXXX").string();
        fd_ = ::mkostemp(tmpl.data(), O_CLOEXEC);
        if (fd_ < 0) return false;
        named_ = tmpl;
        cleanup_ = addCleanup([name = named_] { ::unlink(name.c_str()); });
        return true;
    }

    // 0, or the errno of what failed (the archive then stays as it was).
    int placeAs(const std::filesystem::path& archive) {
        if (::fsync(fd_) != 0 && errno != EINVAL) return errno;
        if (named_.empty()) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            for (int attempt = 0; named_.empty(); ++attempt) {
                unsigned char r[6] = {};
                if (::getrandom(r, sizeof r, 0) != sizeof r) return errno ? errno : EIO;
                std::string name = ".pkzip";
                for (unsigned char c : r) name += "0123456789abcdef"[c & 15], name += "0123456789abcdef"[c >> 4];
                const std::string path = (dir_ / name).string();
                if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) named_ = path;
                else if (errno != EEXIST || attempt > 20) return errno;
            }
        }
        if (::close(fd_) != 0) {
            fd_ = -1;
            return errno;
        }
        fd_ = -1;
        if (::rename(named_.c_str(), archive.c_str()) != 0) return errno;
        named_.clear();
        return 0;
    }

private:
    std::filesystem::path dir_;
    int fd_ = -1;
    std::string named_;   // the file's name while it has one and is not the archive
    int cleanup_ = 0;
};

// What goes where in the new archive: old members copied, files added (in place of the member
// they replace, new ones at the end).
struct Step {
    bool add = false;
    std::size_t index = 0;   // source (add) or old entry (copy)
};

class Writer {
public:
    Writer(const ZipWriteRequest& req, const std::function<void(const std::string&)>& shown)
        : req_(req), shown_(shown) {}

    ZipWriteResult run();

private:
    bool plan(const OldArchive& old);
    void startWorkers();
    void stopWorkers();
    void work();
    Piece& waitFor(std::size_t k);
    void release(std::size_t upTo);
    bool addMember(std::size_t source, std::size_t firstPiece, std::size_t endPiece);
    void closeMember(const CentralEntry& ce, bool zip64);
    void dropMember(std::size_t source, std::size_t fromPiece, std::size_t endPiece, std::uint64_t offset,
                    const char* why);
    bool copyMember(int oldFd, const OldArchive& old, std::size_t entry);
    void writeCentral();
    ZipWriteResult fail(ZipWriteStatus s, const std::string& why);

    const ZipWriteRequest& req_;
    const std::function<void(const std::string&)>& shown_;
    ZipWriteResult res_;
    std::vector<Step> steps_;
    std::vector<std::pair<std::size_t, std::size_t>> piecesOf_;   // per step: [first, end)
    std::vector<Piece> pieces_;
    std::vector<std::uint64_t> copyEnd_;   // per old entry: where its bytes end
    std::vector<CentralEntry> central_;
    Output* out_ = nullptr;
    std::string oldComment_;

    std::mutex m_;
    std::condition_variable readyCv_, roomCv_;
    std::size_t nextTask_ = 0, released_ = 0;
    std::vector<std::int64_t> before_;    // per piece: bytes of all pieces in front of it
    std::int64_t window_ = 0;             // bytes taken but not yet written, at most
    std::size_t writerWaitsFor_ = SIZE_MAX;
    int roomWaiters_ = 0;
    bool stop_ = false;
    std::vector<std::thread> workers_;
};

bool Writer::plan(const OldArchive& old) {
    std::unordered_map<std::string, std::size_t> oldByName;
    for (std::size_t i = 0; i < old.entries.size(); ++i) oldByName.emplace(old.entries[i].name, i);
    std::vector<std::ptrdiff_t> replacedBy(old.entries.size(), -1);
    std::vector<std::size_t> fresh;
    res_.inArchive.assign(req_.sources.size(), 0);
    for (std::size_t s = 0; s < req_.sources.size(); ++s) {
        auto it = oldByName.find(req_.sources[s].stored);
        if (it == oldByName.end()) {
            fresh.push_back(s);
            continue;
        }
        if (req_.onlyNewer && dosDateTime(req_.sources[s].mtime) <= old.entries[it->second].dosTime) {
            res_.inArchive[s] = 1;   // the member is the file as it is
            continue;
        }
        replacedBy[it->second] = std::ptrdiff_t(s);
    }
    for (std::size_t i = 0; i < old.entries.size(); ++i)
        steps_.push_back(replacedBy[i] < 0 ? Step{false, i} : Step{true, std::size_t(replacedBy[i])});
    for (std::size_t s : fresh) steps_.push_back(Step{true, s});
    bool anyAdd = false;
    for (const Step& st : steps_) {
        std::size_t first = pieces_.size();
        if (st.add) {
            anyAdd = true;
            const ZipSource& src = req_.sources[st.index];
            std::int64_t off = 0;
            do {
                Piece p;
                p.source = st.index;
                p.offset = off;
                p.length = std::min<std::int64_t>(kPieceBytes, std::max<std::int64_t>(src.size - off, 0));
                off += p.length;
                p.last = off >= src.size;
                pieces_.push_back(std::move(p));
            } while (off < src.size);
        }
        piecesOf_.emplace_back(first, pieces_.size());
    }
    // Where each old member's bytes end: at the next member, or at the central directory.
    std::vector<std::size_t> byOffset(old.entries.size());
    for (std::size_t i = 0; i < byOffset.size(); ++i) byOffset[i] = i;
    std::sort(byOffset.begin(), byOffset.end(),
              [&](std::size_t a, std::size_t b) { return old.entries[a].offset < old.entries[b].offset; });
    copyEnd_.assign(old.entries.size(), old.cdStart);
    for (std::size_t k = 0; k + 1 < byOffset.size(); ++k)
        copyEnd_[byOffset[k]] = old.entries[byOffset[k + 1]].offset;
    return anyAdd;
}

void Writer::startWorkers() {
    unsigned n = req_.threads > 0 ? unsigned(req_.threads) : std::max(1u, std::thread::hardware_concurrency());
    n = unsigned(std::min<std::size_t>(n, pieces_.size()));
    window_ = std::int64_t(n) * 4 * kPieceBytes;
    before_.assign(pieces_.size() + 1, 0);
    for (std::size_t k = 0; k < pieces_.size(); ++k) before_[k + 1] = before_[k] + pieces_[k].length + 1;
    for (unsigned i = 0; i < n; ++i) workers_.emplace_back([this] { work(); });
}

void Writer::stopWorkers() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
    }
    roomCv_.notify_all();
    for (auto& t : workers_) t.join();
    workers_.clear();
}

void Writer::work() {
    // Interrupts are for the thread that writes; it ends the workers.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
    Compressor comp(req_.level);
    for (;;) {
        // Small files are taken a run at a time, up to about one piece's bytes, so that the
        // threads meet at the lock once per run and not once per file.
        std::size_t first, end;
        {
            std::unique_lock<std::mutex> lock(m_);
            ++roomWaiters_;
            roomCv_.wait(lock, [&] {
                return stop_ || nextTask_ >= pieces_.size() ||
                       before_[nextTask_] - before_[released_] < window_;
            });
            --roomWaiters_;
            if (stop_ || nextTask_ >= pieces_.size()) return;
            first = nextTask_;
            end = first + 1;
            while (end < pieces_.size() && end - first < 256 && before_[end + 1] - before_[first] <= kPieceBytes) ++end;
            nextTask_ = end;
        }
        for (std::size_t k = first; k < end; ++k) comp.run(req_.sources[pieces_[k].source].host, &pieces_[k]);
        bool wake;
        {
            std::lock_guard<std::mutex> lock(m_);
            for (std::size_t k = first; k < end; ++k) pieces_[k].ready = true;
            wake = writerWaitsFor_ >= first && writerWaitsFor_ < end;
        }
        if (wake) readyCv_.notify_one();
    }
}

Piece& Writer::waitFor(std::size_t k) {
    std::unique_lock<std::mutex> lock(m_);
    while (!pieces_[k].ready) {
        writerWaitsFor_ = k;
        readyCv_.wait_for(lock, std::chrono::milliseconds(50));
        writerWaitsFor_ = SIZE_MAX;
        if (interrupted()) {
            lock.unlock();
            stopWorkers();
            dieOfInterrupt();
        }
    }
    return pieces_[k];
}

void Writer::release(std::size_t upTo) {
    bool wake;
    {
        std::lock_guard<std::mutex> lock(m_);
        released_ = upTo;
        wake = roomWaiters_ > 0;
    }
    if (wake) roomCv_.notify_all();
}

std::string shownLine(const std::string& name, bool stored, std::int64_t raw, std::uint64_t packed) {
    if (stored) return "  adding: " + name + " (stored 0%)";
    int pct = raw > 0 ? int(100 - (std::int64_t(packed) * 100 + raw / 2) / raw) : 0;
    return "  adding: " + name + " (deflated " + std::to_string(std::max(pct, 0)) + "%)";
}

// The extra fields Info-ZIP's zip writes, so that readers restore the same times and owners
// and the archive has its size: the extended timestamp (modified and accessed in the local
// header, modified in the central one) and the Unix owner.
std::string timeAndOwnerExtra(const ZipSource& src, bool local) {
    std::string x;
    put16(x, 0x5455);
    put16(x, local ? 9 : 5);
    x += char(3);
    put32(x, std::uint32_t(src.mtime));
    if (local) put32(x, std::uint32_t(src.atime));
    put16(x, 0x7875);
    put16(x, 11);
    x += char(1);
    x += char(4);
    put32(x, std::uint32_t(src.uid));
    x += char(4);
    put32(x, std::uint32_t(src.gid));
    return x;
}

// The central record of a new member, everything but its sizes and CRC.
CentralEntry newEntry(const ZipSource& src, bool stored, bool encrypted, std::uint64_t offset) {
    CentralEntry ce;
    ce.name = src.stored;
    ce.method = stored ? 0 : 8;
    ce.needed = stored && !encrypted ? 10 : 20;
    if (src.size >= kZip64LocalFrom) ce.needed = 45;
    ce.dosTime = dosDateTime(src.mtime);
    ce.flags = isNonAsciiUtf8(src.stored) ? kFlagUtf8 : 0;
    if (encrypted) ce.flags |= kFlagEncrypted | kFlagDescriptor;
    ce.externalAttr = (std::uint32_t(src.mode & 0xFFFF) << 16) | ((src.mode & S_IWUSR) ? 0 : 1);
    ce.offset = offset;
    ce.extra = timeAndOwnerExtra(src, false);
    return ce;
}

// Where the local header keeps what is known only after the data.
constexpr std::size_t kLocalCrcAt = 14, kLocalZip64At = 30 + 4;   // the latter after the name

// The local header with the CRC and the sizes left open (Zip64 sizes for a member near 4 GB).
std::string localHeader(const CentralEntry& ce, const ZipSource& src) {
    const bool zip64 = src.size >= kZip64LocalFrom;
    const std::string extra = timeAndOwnerExtra(src, true);
    std::string h;
    put32(h, kLocalSig);
    put16(h, ce.needed);
    put16(h, ce.flags);
    put16(h, ce.method);
    put32(h, ce.dosTime);
    put32(h, 0);
    put32(h, zip64 ? std::uint32_t(k32) : 0);
    put32(h, zip64 ? std::uint32_t(k32) : 0);
    put16(h, std::uint32_t(ce.name.size()));
    put16(h, std::uint32_t(extra.size() + (zip64 ? 20 : 0)));
    h += ce.name;
    if (zip64) {
        put16(h, 0x0001);
        put16(h, 16);
        put64(h, 0);
        put64(h, 0);
    }
    return h + extra;
}

// The CRC and sizes written into the local header, and after the data when readers look for
// them there (encrypted members).
void Writer::closeMember(const CentralEntry& ce, bool zip64) {
    std::string sizes;
    put32(sizes, ce.crc);
    if (!zip64) {
        put32(sizes, std::uint32_t(ce.csize));
        put32(sizes, std::uint32_t(ce.usize));
    }
    out_->patch(ce.offset + kLocalCrcAt, sizes);
    if (zip64) {
        std::string z;
        put64(z, ce.usize);
        put64(z, ce.csize);
        out_->patch(ce.offset + kLocalZip64At + ce.name.size(), z);
    }
    if (ce.flags & kFlagDescriptor) {
        std::string d;
        put32(d, kDescriptorSig);
        put32(d, ce.crc);
        if (zip64) {
            put64(d, ce.csize);
            put64(d, ce.usize);
        } else {
            put32(d, std::uint32_t(ce.csize));
            put32(d, std::uint32_t(ce.usize));
        }
        out_->put(d);
    }
}

// A source that could not be read (to its end, or as one file): named, its pieces dropped, and
// what was written of it taken back.
void Writer::dropMember(std::size_t s, std::size_t from, std::size_t end, std::uint64_t offset,
                        const char* why) {
    out_->backTo(offset);
    res_.leftOut.push_back({req_.sources[s].host, why});
    for (std::size_t k = from; k < end; ++k) std::string().swap(waitFor(k).data);
    release(end);
}

constexpr const char* kUnreadable = "it cannot be read";

bool Writer::addMember(std::size_t s, std::size_t first, std::size_t end) {
    const ZipSource& src = req_.sources[s];
    Output& out = *out_;
    const Piece& p0 = waitFor(first);
    const std::uint64_t offset = out.pos();
    if (p0.error) {
        dropMember(s, first, end, offset, kUnreadable);
        return false;
    }
    const bool encrypted = !req_.password.empty();
    CentralEntry ce = newEntry(src, p0.stored, encrypted, offset);
    out.put(localHeader(ce, src));
    std::optional<ZipCrypto> zc;
    if (encrypted) {
        zc.emplace(req_.password);
        std::string h = zc->header(ce.dosTime);
        out.put(h);
        ce.csize += h.size();
    }
    std::string before;   // the last bytes of the piece before
    for (std::size_t k = first; k < end; ++k) {
        Piece& p = waitFor(k);
        if (p.error) {
            dropMember(s, k, end, offset, kUnreadable);
            return false;
        }
        if (k > first && !p.stored && p.rawLength > 0 && p.primedWith != before) {
            dropMember(s, k, end, offset, "it changed while it was read");
            return false;
        }
        before.swap(p.lastBytes);
        if (zc) zc->encrypt(p.data.data(), p.data.size());
        out.put(p.data);
        ce.csize += p.data.size();
        ce.crc = k == first ? p.crc : std::uint32_t(crc32_combine(ce.crc, p.crc, z_off_t(p.rawLength)));
        ce.usize += std::uint64_t(p.rawLength);
        std::string().swap(p.data);
        release(k + 1);
        if (out.error()) return false;
    }
    const bool zip64 = src.size >= kZip64LocalFrom;
    if (!zip64 && (ce.csize >= k32 || ce.usize >= k32)) {
        dropMember(s, end, end, offset, "it grew past 4 GB while it was read");
        return false;
    }
    closeMember(ce, zip64);
    shown_(shownLine(src.stored, ce.method == 0, std::int64_t(ce.usize), ce.csize));
    res_.inArchive[s] = 1;
    central_.push_back(std::move(ce));
    return true;
}

// An old member goes over byte for byte, from its local header up to the next member, once its
// header and data are seen to fit there.
bool Writer::copyMember(int oldFd, const OldArchive& old, std::size_t i) {
    CentralEntry ce = old.entries[i];
    const std::uint64_t from = ce.offset, span = copyEnd_[i] - from;
    unsigned char h[30];
    if (span < sizeof h || !preadAll(oldFd, h, sizeof h, from) || le32(h) != kLocalSig ||
        ce.csize > span || sizeof h + le16(h + 26) + le16(h + 28) > span - ce.csize)
        return false;
    ce.offset = out_->pos();
    out_->copyFrom(oldFd, from, span);
    central_.push_back(std::move(ce));
    return true;
}

void Writer::writeCentral() {
    Output& out = *out_;
    const std::uint64_t cdStart = out.pos();
    for (const CentralEntry& ce : central_) {
        std::string z64;
        if (ce.usize >= k32) put64(z64, ce.usize);
        if (ce.csize >= k32) put64(z64, ce.csize);
        if (ce.offset >= k32) put64(z64, ce.offset);
        std::string extra;
        if (!z64.empty()) {
            put16(extra, 0x0001);
            put16(extra, std::uint32_t(z64.size()));
            extra += z64;
        }
        extra += ce.extra;
        std::string h;
        put32(h, kCentralSig);
        put16(h, ce.madeBy);
        put16(h, z64.empty() ? ce.needed : std::max<std::uint16_t>(ce.needed, 45));
        put16(h, ce.flags);
        put16(h, ce.method);
        put32(h, ce.dosTime);
        put32(h, ce.crc);
        put32(h, std::uint32_t(std::min(ce.csize, k32)));
        put32(h, std::uint32_t(std::min(ce.usize, k32)));
        put16(h, std::uint32_t(ce.name.size()));
        put16(h, std::uint32_t(extra.size()));
        put16(h, std::uint32_t(ce.comment.size()));
        put16(h, 0);
        put16(h, ce.internalAttr);
        put32(h, ce.externalAttr);
        put32(h, std::uint32_t(std::min(ce.offset, k32)));
        h += ce.name;
        h += extra;
        h += ce.comment;
        out.put(h);
    }
    const std::uint64_t cdEnd = out.pos(), cdSize = cdEnd - cdStart, n = central_.size();
    std::string comment = req_.comment ? *req_.comment : oldComment_;
    if (comment.size() > 0xFFFF) comment.resize(0xFFFF);
    std::string e;
    if (n >= 0xFFFF || cdStart >= k32 || cdSize >= k32) {
        put32(e, kEnd64Sig);
        put64(e, 44);
        put16(e, kMadeByUnix);
        put16(e, 45);
        put32(e, 0);
        put32(e, 0);
        put64(e, n);
        put64(e, n);
        put64(e, cdSize);
        put64(e, cdStart);
        put32(e, kLocator64Sig);
        put32(e, 0);
        put64(e, cdEnd);
        put32(e, 1);
    }
    put32(e, kEndSig);
    put16(e, 0);
    put16(e, 0);
    put16(e, std::uint32_t(std::min<std::uint64_t>(n, 0xFFFF)));
    put16(e, std::uint32_t(std::min<std::uint64_t>(n, 0xFFFF)));
    put32(e, std::uint32_t(std::min(cdSize, k32)));
    put32(e, std::uint32_t(std::min(cdStart, k32)));
    put16(e, std::uint32_t(comment.size()));
    e += comment;
    out.put(e);
    out.flush();
}

ZipWriteResult Writer::fail(ZipWriteStatus s, const std::string& why) {
    res_.status = s;
    res_.message = why;
    return res_;
}

ZipWriteResult Writer::run() {
    OldArchive old;
    int oldFd = -1;
    std::error_code ec;
    if (std::filesystem::exists(req_.archive, ec)) {
        std::string why;
        if (!readOldArchive(req_.archive, &old, &why)) return fail(ZipWriteStatus::BadArchive, why);
        oldFd = ::open(req_.archive.c_str(), O_RDONLY | O_CLOEXEC);
        if (oldFd < 0) return fail(ZipWriteStatus::BadArchive, "cannot open " + req_.archive.string());
    }
    struct Closer { int fd; ~Closer() { if (fd >= 0) ::close(fd); } } oldCloser{oldFd};
    oldComment_ = old.comment;
    if (!plan(old)) {
        res_.status = ZipWriteStatus::NothingToDo;
        return res_;
    }

    NewFile file;
    if (!file.open(req_.workDir)) {
        int e = errno;
        return fail(e == ENOSPC || e == EDQUOT ? ZipWriteStatus::DiskFull : ZipWriteStatus::WriteError,
                    std::string("cannot make a temporary file: ") + std::strerror(e));
    }
    const int fd = file.fd();
    Output out(fd);
    out_ = &out;
    startWorkers();
    for (std::size_t i = 0; i < steps_.size() && !out.error(); ++i) {
        if (interrupted()) {
            stopWorkers();
            dieOfInterrupt();
        }
        if (steps_[i].add) {
            addMember(steps_[i].index, piecesOf_[i].first, piecesOf_[i].second);
        } else if (!copyMember(oldFd, old, steps_[i].index)) {
            stopWorkers();
            return fail(ZipWriteStatus::BadArchive, "zip file structure invalid (" +
                                                        req_.archive.filename().string() + "): " +
                                                        old.entries[steps_[i].index].name + " is cut short");
        }
    }
    stopWorkers();
    if (!out.error()) writeCentral();
    mode_t mode;
    if (req_.keepMode) {
        mode = *req_.keepMode;
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    if (out.sourceShort())
        return fail(ZipWriteStatus::BadArchive, "zip file structure invalid (" + req_.archive.filename().string() + ")");
    int err = out.error();
    if (!err && ::fchmod(fd, mode & 07777) != 0) err = errno;
    if (err) {
        return fail(err == ENOSPC || err == EDQUOT ? ZipWriteStatus::DiskFull : ZipWriteStatus::WriteError,
                    std::string("cannot write the archive: ") + std::strerror(err));
    }
    // The archive is complete; it replaces the old one unless the job was ended before.
    sigset_t block, was;
    sigemptyset(&block);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&block, sig);
    pthread_sigmask(SIG_BLOCK, &block, &was);
    if (interrupted()) {
        pthread_sigmask(SIG_SETMASK, &was, nullptr);
        dieOfInterrupt();
    }
    err = file.placeAs(req_.archive);
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    if (err) {
        return fail(err == ENOSPC || err == EDQUOT ? ZipWriteStatus::DiskFull : ZipWriteStatus::WriteError,
                    std::string("cannot replace the archive: ") + std::strerror(err));
    }
    return res_;
}

}  // namespace

std::uint32_t dosDateTime(std::time_t t) {
    t = (t + 1) & ~std::time_t(1);
    struct tm lt {};
    if (!localtime_r(&t, &lt) || lt.tm_year < 80) return (1 << 21) | (1 << 16);   // 1980-01-01
    return std::uint32_t(((lt.tm_year - 80) << 25) | ((lt.tm_mon + 1) << 21) | (lt.tm_mday << 16) |
                         (lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec >> 1));
}

ZipWriteResult writeZip(const ZipWriteRequest& req, const std::function<void(const std::string&)>& shown) {
    Writer w(req, shown);
    return w.run();
}

}  // namespace dosprogs
