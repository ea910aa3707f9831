#include "zipwriter.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <csignal>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "spawn.h"
#include "zipaes.h"
#include "zipcrypto.h"
#include "zipdirectory.h"
#include "zipextract.h"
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

// What one fstat of a source says about its content: when two of them differ, the file was
// changed (or replaced) between them.
struct FileState {
    dev_t dev = 0;
    ino_t ino = 0;
    std::int64_t size = -1;
    std::int64_t mtimeNs = 0, ctimeNs = 0;
    bool operator==(const FileState&) const = default;
};

FileState fileStateOf(const struct stat& st) {
    return {st.st_dev, st.st_ino, std::int64_t(st.st_size),
            std::int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            std::int64_t(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec};
}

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
    // The file as fstat saw it just before and just after the piece was read; `steady` when
    // both agree and the piece has all the bytes it should.
    FileState seen;
    bool steady = false;
    // A piece is deflated as the continuation of the one before: the 32 KB it was primed with
    // must be the last 32 KB the piece before read, or the file changed between the two reads.
    std::string primedWith;
    std::string lastBytes;
    bool independent = false;    // deflated on its own, not as the continuation of the one before
    // AES (the first piece of a member): the member's keys, made on a worker; a member of one
    // piece is encrypted there too (`sealed`, its data then the authentication code's input).
    std::shared_ptr<zipaes::NewMember> aes;
    bool sealed = false;
    std::string mac;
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

// Two deflaters. zlib gives Info-ZIP's sizes at every level. libdeflate is two to three times
// as fast at the default and the best level and on ordinary files (programs, libraries,
// documents) a little smaller, but on text made of a few distinct words, every stretch of it
// repeated all over, its shorter match search loses up to 7 %. So at those levels each piece is
// first deflated on its first kProbeBytes by both: libdeflate takes the piece when it is within
// 2 % of zlib there, zlib otherwise; a file no longer than the probe keeps the smaller result.
// At the fast levels zlib alone deflates (libdeflate's sizes there are further from zip's).
//
// A file no longer than the probe would cost both deflaters in full, so small files are not
// probed one by one: before the workers start, the first small files of the run (up to
// kSampleBytes) are deflated by both, and that choice holds for every small file of the run.
//
// A libdeflate piece does not continue the piece before it: it starts with an empty window and
// makes a stream of its own, which ends with a final block. For a piece that is not the last,
// the final bit of that block is cleared and an empty stored block follows, so the piece ends
// on a byte boundary as zlib's sync flush ends its pieces and the next piece joins on.
constexpr std::size_t kProbeBytes = 16 * 1024;
constexpr std::size_t kSampleBytes = 64 * 1024;
constexpr std::size_t kSampleFiles = 64;
constexpr int kFastFromLevel = 6;
constexpr auto kShowEvery = std::chrono::milliseconds(50);

class Compressor {
public:
    explicit Compressor(int level) : level_(level) {
        if (level_ > 0) ok_ = deflateInit2(&z_, level_, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) == Z_OK;
        if (level_ >= kFastFromLevel && ok_) {
            scanning_ = inflateInit2(&scan_, -15) == Z_OK;
            if (scanning_) fast_ = libdeflate_alloc_compressor(level_);
        }
    }
    ~Compressor() {
        if (level_ > 0 && ok_) deflateEnd(&z_);
        if (scanning_) inflateEnd(&scan_);
        if (fast_) libdeflate_free_compressor(fast_);
    }
    Compressor(const Compressor&) = delete;
    Compressor& operator=(const Compressor&) = delete;

    // How small files are deflated in this run (see above); false when libdeflate is not used.
    bool fastSuitsSmallFiles(const std::vector<std::string>& smallFiles) {
        if (!fast_) return false;
        std::size_t zlibTotal = 0, fastTotal = 0, sampled = 0;
        for (const std::string& host : smallFiles) {
            if (sampled >= kSampleBytes) break;
            // Only what is a regular file now, read without waiting on anything.
            int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
            if (fd < 0) continue;
            struct stat st {};
            int err = 0;
            const bool got = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                             readAt(fd, &raw_, 0, std::min<std::int64_t>(st.st_size, kProbeBytes), &err);
            ::close(fd);
            if (!got || raw_.empty()) continue;
            std::size_t z = 0;
            if (!deflateWithZlib(raw_.data(), raw_.size(), "", true, &probe_, &z)) return false;
            const std::size_t f = deflateFast(raw_.data(), raw_.size(), &scratch_);
            if (f == 0) return false;
            zlibTotal += z;
            fastTotal += f;
            sampled += raw_.size();
        }
        return sampled > 0 && double(fastTotal) <= double(zlibTotal) * 1.02;
    }
    void setSmallFilesFast(bool fast) { smallFast_ = fast && fast_; }

    void run(const std::string& host, Piece* p) {
        // Not waiting to open it: the walk found a file, but a named pipe may stand there now.
        int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            p->error = errno;
            return;
        }
        std::string dict;
        struct stat before {}, after {};
        bool good = ::fstat(fd, &before) == 0;
        if (!good) p->error = errno;
        if (good && !S_ISREG(before.st_mode)) {
            // Something else than the file the walk found: it changed.
            p->seen = fileStateOf(before);
            p->steady = false;
            ::close(fd);
            return;
        }
        if (good) good = readAt(fd, &raw_, p->offset, p->length, &p->error);
        if (good && level_ > 0 && p->offset > 0)
            good = readAt(fd, &dict, p->offset - kDictBytes, kDictBytes, &p->error);
        if (good && ::fstat(fd, &after) != 0) {
            p->error = errno;
            good = false;
        }
        ::close(fd);
        if (!good) return;
        p->seen = fileStateOf(after);
        p->steady = fileStateOf(before) == p->seen && std::int64_t(raw_.size()) == p->length &&
                    (level_ == 0 || p->offset == 0 || dict.size() == std::size_t(kDictBytes));
        p->rawLength = std::int64_t(raw_.size());
        p->crc = std::uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(raw_.data()), raw_.size()));
        const bool whole = p->offset == 0 && p->last;
        if (level_ == 0 || (whole && raw_.empty())) {
            p->stored = true;
            p->data.swap(raw_);
            return;
        }
        if (!ok_) {
            p->error = ENOMEM;
            return;
        }
        if (!p->last) p->lastBytes.assign(raw_, raw_.size() - std::min<std::size_t>(raw_.size(), kDictBytes));
        bool done = false;
        if (fast_ && whole && raw_.size() <= kProbeBytes) {
            done = smallFast_ && deflateFast(raw_.data(), raw_.size(), &p->data) != 0;
        } else if (fast_) {
            const std::size_t probe = std::min(raw_.size(), kProbeBytes);
            std::size_t zlibSize = 0;
            if (!deflateWithZlib(raw_.data(), probe, "", true, &probe_, &zlibSize)) {
                p->error = ENOMEM;
                return;
            }
            const std::size_t fastSize = deflateFast(raw_.data(), probe, &p->data);
            if (fastSize != 0 && double(fastSize) <= double(zlibSize) * 1.02) {
                done = deflateFast(raw_.data(), raw_.size(), &p->data) != 0 && (p->last || endWithoutFinal(&p->data));
                p->independent = done;
            }
        }
        if (!done) {
            std::size_t n = 0;
            if (!deflateWithZlib(raw_.data(), raw_.size(), dict, p->last, &p->data, &n)) {
                p->error = ENOMEM;
                return;
            }
            p->primedWith.swap(dict);
        }
        // A piece waits for its turn with only its deflated bytes: the room the deflater asked
        // for (the whole piece and more) goes back at once.
        p->data.shrink_to_fit();
        // A whole file that deflating does not make smaller is stored, as zip does.
        if (whole && p->data.size() >= raw_.size()) {
            p->stored = true;
            p->data.swap(raw_);
        }
    }

private:
    // zlib: `dict` the 32 KB before the piece (empty for a file's first piece), ended with a sync
    // flush unless `last`.
    bool deflateWithZlib(const char* in, std::size_t n, const std::string& dict, bool last, std::string* out,
                         std::size_t* size) {
        if (deflateReset(&z_) != Z_OK) return false;
        if (!dict.empty())
            deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(dict.data()), uInt(dict.size()));
        out->resize(deflateBound(&z_, uLong(n)) + 64);
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
        z_.avail_in = uInt(n);
        z_.next_out = reinterpret_cast<Bytef*>(out->data());
        z_.avail_out = uInt(out->size());
        int rc = deflate(&z_, last ? Z_FINISH : Z_SYNC_FLUSH);
        if ((last && rc != Z_STREAM_END) || (!last && rc != Z_OK) || z_.avail_in != 0) return false;
        out->resize(out->size() - z_.avail_out);
        *size = out->size();
        return true;
    }

    // libdeflate: one whole stream; 0 when it failed.
    std::size_t deflateFast(const char* in, std::size_t n, std::string* out) {
        out->resize(libdeflate_deflate_compress_bound(fast_, n));
        const std::size_t m = libdeflate_deflate_compress(fast_, in, n, out->data(), out->size());
        out->resize(m);
        return m;
    }

    // Turns a whole deflate stream into one that goes on: the last block's final bit cleared, the
    // bits after its end cleared, and an empty stored block (3 header bits, padding, 00 00 FF FF)
    // added. The blocks are found by inflating the stream block by block (zlib's Z_BLOCK); false,
    // and the stream left as it was, when anything about it is not as expected.
    bool endWithoutFinal(std::string* d) {
        if (d->empty() || inflateReset(&scan_) != Z_OK) return false;
        // The bytes inflated are not kept: they go through a small buffer (zlib keeps the 32 KB
        // window a back reference needs).
        scratch_.resize(64 * 1024);
        scan_.next_in = reinterpret_cast<Bytef*>(d->data());
        scan_.avail_in = uInt(d->size());
        scan_.avail_out = 0;
        std::uint64_t blockStart = 0;   // bit where the block being decoded begins
        for (;;) {
            if (scan_.avail_out == 0) {
                scan_.next_out = reinterpret_cast<Bytef*>(scratch_.data());
                scan_.avail_out = uInt(scratch_.size());
            }
            const int rc = inflate(&scan_, Z_BLOCK);
            if (rc != Z_OK || scan_.total_out > raw_.size()) return false;
            if (!(scan_.data_type & 128)) {
                // All input taken and room left: the stream ends inside a block.
                if (scan_.avail_in == 0 && scan_.avail_out != 0) return false;
                continue;
            }
            const std::uint64_t at = std::uint64_t(d->size() - scan_.avail_in) * 8 - (scan_.data_type & 7);
            if (scan_.data_type & 64) {
                // The final block ended at bit `at`, the last byte's.
                if (scan_.total_out != raw_.size() || at + 8 <= std::uint64_t(d->size()) * 8 ||
                    at > std::uint64_t(d->size()) * 8)
                    return false;
                unsigned char& head = reinterpret_cast<unsigned char&>((*d)[blockStart / 8]);
                if (!(head & (1u << (blockStart % 8)))) return false;
                head = static_cast<unsigned char>(head & ~(1u << (blockStart % 8)));
                const unsigned used = unsigned(at - std::uint64_t(d->size() - 1) * 8);   // 1..8
                unsigned char& tail = reinterpret_cast<unsigned char&>(d->back());
                if (used < 8) tail = static_cast<unsigned char>(tail & ((1u << used) - 1));
                if (8 - used < 3) d->push_back('\0');
                d->append("\0\0\xff\xff", 4);
                return true;
            }
            blockStart = at;
        }
    }

    int level_;
    bool ok_ = true;
    z_stream z_{};
    bool scanning_ = false;
    z_stream scan_{};
    libdeflate_compressor* fast_ = nullptr;
    bool smallFast_ = false;
    std::string raw_, probe_, scratch_;
};

// A link member's one piece: the link's target as it is now, stored.
void readLinkPiece(const std::string& host, Piece* p) {
    std::string target(4096, '\0');
    // The link as it was just before and just after its target's name was read, as for a file.
    struct stat before {}, after {};
    if (::lstat(host.c_str(), &before) != 0) {
        p->error = errno;
        return;
    }
    ssize_t n = ::readlink(host.c_str(), target.data(), target.size());
    if (n < 0 || std::size_t(n) >= target.size()) {
        p->error = n < 0 ? errno : ENAMETOOLONG;
        return;
    }
    if (::lstat(host.c_str(), &after) != 0) {
        p->error = errno;
        return;
    }
    p->seen = fileStateOf(after);
    p->steady = fileStateOf(before) == p->seen && S_ISLNK(after.st_mode) && std::int64_t(n) == after.st_size;
    target.resize(std::size_t(n));
    p->rawLength = n;
    p->crc = std::uint32_t(crc32_z(0, reinterpret_cast<const Bytef*>(target.data()), target.size()));
    p->stored = true;
    p->data.swap(target);
}

// A file that the run's sample decides for (Compressor::fastSuitsSmallFiles).
bool judgedAsSmall(const ZipSource& src) {
    return !src.link && !src.directory && src.size > 0 && src.size <= std::int64_t(kProbeBytes);
}

// What a piece of a file is, for the pieces deflated before the writer started.
struct PieceKey {
    std::string host;
    std::int64_t offset = 0;
    bool operator<(const PieceKey& o) const { return offset != o.offset ? offset < o.offset : host < o.host; }
};

void blockSignalsOnWorker() {
    // Interrupts are for the main thread; it ends the workers.
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_BLOCK, &all, nullptr);
}

}  // namespace

struct EarlyDeflater::Impl {
    int level = 6;
    std::int64_t budget = 0;      // bytes of pieces taken, at most
    std::int64_t taken = 0;
    std::mutex m;
    std::condition_variable cv;
    bool stopping = false;
    struct Task {
        std::string host;
        Piece piece;
    };
    std::deque<Task> queue;       // to deflate
    // Small files wait until the run's small files are sampled (Compressor).
    std::vector<Task> held;
    std::int64_t heldBytes = 0;
    bool decided = false, smallFast = false;
    std::map<PieceKey, Piece> done;
    std::vector<std::thread> workers;

    void decideSmallFiles() {
        std::vector<std::string> hosts;
        for (const Task& t : held) hosts.push_back(t.host);
        Compressor sampler(level);
        smallFast = sampler.fastSuitsSmallFiles(hosts);
        decided = true;
        for (Task& t : held) queue.push_back(std::move(t));
        held.clear();
        cv.notify_all();
    }

    void work() {
        blockSignalsOnWorker();
        Compressor comp(level);
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            cv.wait(lock, [&] { return stopping || !queue.empty(); });
            if (stopping) return;
            Task t = std::move(queue.front());
            queue.pop_front();
            comp.setSmallFilesFast(smallFast);
            lock.unlock();
            comp.run(t.host, &t.piece);
            lock.lock();
            done.emplace(PieceKey{std::move(t.host), t.piece.offset}, std::move(t.piece));
        }
    }

    // The piece the writer is about to deflate, when it was deflated already.
    bool take(const std::string& host, Piece* into) {
        std::lock_guard<std::mutex> lock(m);
        auto it = done.find(PieceKey{host, into->offset});
        if (it == done.end() || it->second.length != into->length || it->second.last != into->last) return false;
        Piece& p = it->second;
        into->error = p.error;
        into->stored = p.stored;
        into->data.swap(p.data);
        into->crc = p.crc;
        into->rawLength = p.rawLength;
        into->seen = p.seen;
        into->steady = p.steady;
        into->primedWith.swap(p.primedWith);
        into->lastBytes.swap(p.lastBytes);
        into->independent = p.independent;
        done.erase(it);
        return true;
    }
};

EarlyDeflater::EarlyDeflater(int level, int threads) : impl_(std::make_unique<Impl>()) {
    impl_->level = level;
    const unsigned n = threads > 0 ? unsigned(threads) : workerCount(64);
    // What the writer keeps in flight with as many workers (Writer::startWorkers).
    impl_->budget = std::int64_t(n) * 4 * kPieceBytes;
    for (unsigned i = 0; i < n; ++i) impl_->workers.emplace_back([this] { impl_->work(); });
}

EarlyDeflater::~EarlyDeflater() { finish(); }

void EarlyDeflater::offer(const ZipSource& src) {
    if (src.link || src.directory) return;
    Impl& d = *impl_;
    std::lock_guard<std::mutex> lock(d.m);
    const bool small = judgedAsSmall(src);
    std::int64_t off = 0;
    do {
        // The first pieces of a big file; the writer deflates the others.
        if (d.stopping || d.taken >= d.budget) break;
        Piece p;
        p.offset = off;
        p.length = std::min<std::int64_t>(kPieceBytes, std::max<std::int64_t>(src.size - off, 0));
        off += p.length;
        p.last = off >= src.size;
        d.taken += p.length + 1;
        if (small && !d.decided) {
            d.held.push_back({src.host, std::move(p)});
            d.heldBytes += src.size;
        } else {
            d.queue.push_back({src.host, std::move(p)});
        }
    } while (off < src.size);
    if (!d.decided && (d.heldBytes >= std::int64_t(kSampleBytes) || d.held.size() >= kSampleFiles))
        d.decideSmallFiles();
    d.cv.notify_all();
}

void EarlyDeflater::finish() {
    Impl& d = *impl_;
    {
        std::lock_guard<std::mutex> lock(d.m);
        d.stopping = true;
        d.queue.clear();
        d.held.clear();
    }
    d.cv.notify_all();
    for (auto& t : d.workers) t.join();
    d.workers.clear();
}

namespace {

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
        // The rename itself reaches the disk only with its directory.
        int dfd = ::open(archive.parent_path().empty() ? "." : archive.parent_path().c_str(),
                         O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dfd >= 0) {
            ::fsync(dfd);
            ::close(dfd);
        }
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
    bool addDirectory(std::size_t source, std::size_t endPiece);
    void closeMember(const CentralEntry& ce, bool zip64);
    void dropMember(std::size_t source, std::size_t fromPiece, std::size_t endPiece, std::uint64_t offset,
                    const char* why);
    bool copyMember(int oldFd, const OldArchive& old, std::size_t entry);
    void writeCentral();
    ZipWriteResult fail(ZipWriteStatus s, const std::string& why);
    bool aes() const { return !req_.password.empty() && !req_.zip20; }
    void encryptOnWorker(Piece* p);

    const ZipWriteRequest& req_;
    const std::function<void(const std::string&)>& shown_;
    // The lines for `shown_`, handed over a few at a time: a line a member would cost a write
    // to the DOS box's pipe each. They go at least every kShowEvery, and before the writer
    // waits for a piece or ends.
    void show(const std::string& line);
    void showPending();
    std::string pendingLines_;
    std::chrono::steady_clock::time_point lastShown_ = std::chrono::steady_clock::now();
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
    bool smallFilesFast_ = false;         // small files go to libdeflate (Compressor)
    EarlyDeflater::Impl* early_ = nullptr;   // pieces deflated during the walk
    std::size_t writerWaitsFor_ = SIZE_MAX;
    int roomWaiters_ = 0;
    bool stop_ = false;
    // Per piece: its member was dropped, so nobody waits for it; a worker that reaches it
    // skips it, one that has computed it already lets its data go.
    std::unique_ptr<std::atomic<bool>[]> dropped_;
    std::vector<std::thread> workers_;
};

bool Writer::plan(const OldArchive& old) {
    std::unordered_map<std::string, std::size_t> oldByName;
    for (std::size_t i = 0; i < old.entries.size(); ++i) oldByName.emplace(old.entries[i].name, i);
    std::vector<std::ptrdiff_t> replacedBy(old.entries.size(), -1);
    std::vector<std::size_t> fresh;
    res_.inArchive.assign(req_.sources.size(), 0);
    res_.writtenCrc.assign(req_.sources.size(), std::nullopt);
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
    // The processors this process may run on (taskset, a container's share), not all the machine has.
    unsigned n = req_.threads > 0 ? unsigned(req_.threads) : workerCount(64);
    n = unsigned(std::min<std::size_t>(n, pieces_.size()));
    window_ = std::int64_t(n) * 4 * kPieceBytes;
    dropped_ = std::make_unique<std::atomic<bool>[]>(pieces_.size());
    before_.assign(pieces_.size() + 1, 0);
    for (std::size_t k = 0; k < pieces_.size(); ++k) before_[k + 1] = before_[k] + pieces_[k].length + 1;
    EarlyDeflater::Impl* early = req_.early ? &req_.early->impl() : nullptr;
    if (early) {
        req_.early->finish();
        if (early->level != req_.level) early = nullptr;
    }
    early_ = early;
    if (early && early->decided) {
        smallFilesFast_ = early->smallFast;
    } else {
        std::vector<std::string> small;
        for (const Piece& p : pieces_) {
            const ZipSource& src = req_.sources[p.source];
            if (judgedAsSmall(src)) small.push_back(src.host);
            if (small.size() >= kSampleFiles) break;
        }
        Compressor sampler(req_.level);
        smallFilesFast_ = !small.empty() && sampler.fastSuitsSmallFiles(small);
    }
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
    blockSignalsOnWorker();
    Compressor comp(req_.level);
    comp.setSmallFilesFast(smallFilesFast_);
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
        for (std::size_t k = first; k < end; ++k) {
            if (dropped_[k] || req_.sources[pieces_[k].source].directory) continue;   // nothing to read
            const ZipSource& src = req_.sources[pieces_[k].source];
            if (src.link) {
                readLinkPiece(src.host, &pieces_[k]);
            } else if (!early_ || !early_->take(src.host, &pieces_[k])) {
                if (req_.beforeRead) req_.beforeRead(pieces_[k].source, pieces_[k].offset);
                comp.run(src.host, &pieces_[k]);
            }
            if (aes() && !src.link) encryptOnWorker(&pieces_[k]);
        }
        bool wake;
        {
            std::lock_guard<std::mutex> lock(m_);
            for (std::size_t k = first; k < end; ++k) {
                pieces_[k].ready = true;
                if (dropped_[k]) std::string().swap(pieces_[k].data);
            }
            wake = writerWaitsFor_ >= first && writerWaitsFor_ < end;
        }
        if (wake) readyCv_.notify_one();
    }
}

void Writer::show(const std::string& line) {
    if (!pendingLines_.empty()) pendingLines_ += '\n';
    pendingLines_ += line;
    if (pendingLines_.size() >= 16 * 1024 || std::chrono::steady_clock::now() - lastShown_ >= kShowEvery)
        showPending();
}

void Writer::showPending() {
    if (!pendingLines_.empty()) shown_(pendingLines_);
    pendingLines_.clear();
    lastShown_ = std::chrono::steady_clock::now();
}

Piece& Writer::waitFor(std::size_t k) {
    {
        std::lock_guard<std::mutex> lock(m_);
        if (pieces_[k].ready) return pieces_[k];
    }
    showPending();
    std::unique_lock<std::mutex> lock(m_);
    while (!pieces_[k].ready) {
        writerWaitsFor_ = k;
        readyCv_.wait_for(lock, std::chrono::milliseconds(50));
        writerWaitsFor_ = SIZE_MAX;
        if (interrupted()) {
            lock.unlock();
            stopWorkers();
            showPending();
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

// AES on the workers: the keys of every member (the costly part, by design), and the whole of
// a member of one piece.
void Writer::encryptOnWorker(Piece* p) {
    if (p->error || p->offset != 0) return;
    std::optional<zipaes::NewMember> m = zipaes::newMember(req_.password);
    if (!m) {
        p->error = EIO;
        return;
    }
    p->aes = std::make_shared<zipaes::NewMember>(std::move(*m));
    if (!p->last) return;
    p->aes->stream->encrypt(p->data.data(), p->data.size());
    p->mac = p->aes->stream->mac();
    if (!p->aes->stream->ok()) p->error = EIO;
    p->sealed = true;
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
    const mode_t mode = src.link ? mode_t(S_IFLNK | 0777) : src.mode;
    ce.externalAttr = (std::uint32_t(mode & 0xFFFF) << 16) | ((mode & S_IWUSR) ? 0 : 1);
    if (src.directory) {
        ce.method = 0;
        ce.needed = 10;
        ce.externalAttr = (std::uint32_t(S_IFDIR | (src.mode & 07777)) << 16) | 0x10 | ((src.mode & S_IWUSR) ? 0 : 1);
    }
    ce.offset = offset;
    ce.extra = timeAndOwnerExtra(src, false);
    return ce;
}

// An AES member: method 99 with the real method in its 0x9901 block, AE-2's CRC of 0, no data
// descriptor (its sizes are patched into the local header).
void markAes(CentralEntry* ce) {
    ce->extra += zipaes::aesExtraBlock(ce->method);
    ce->method = zipaes::kMethod;
    ce->needed = std::max<std::uint16_t>(ce->needed, zipaes::kNeeded);
    ce->flags = std::uint16_t(ce->flags & ~kFlagDescriptor);
}

// Where the local header keeps what is known only after the data.
constexpr std::size_t kLocalCrcAt = 14, kLocalZip64At = 30 + 4;   // the latter after the name

// The local header with the CRC and the sizes left open (Zip64 sizes for a member near 4 GB).
std::string localHeader(const CentralEntry& ce, const ZipSource& src) {
    const bool zip64 = src.size >= kZip64LocalFrom;
    const std::string extra = timeAndOwnerExtra(src, true) + zipaes::carriedAesBlock(ce.extra);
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
    if (ce.flags & kFlagDescriptor) out_->put(dataDescriptor(ce, zip64));
}

// A source that could not be read (to its end, or as one file): named, its pieces dropped, and
// what was written of it taken back. Its pieces are not waited for: the workers compute only
// within their window ahead of the writer, and the window moves past them only now.
void Writer::dropMember(std::size_t s, std::size_t from, std::size_t end, std::uint64_t offset,
                        const char* why) {
    out_->backTo(offset);
    res_.leftOut.push_back({req_.sources[s].host, why});
    {
        std::lock_guard<std::mutex> lock(m_);
        for (std::size_t k = from; k < end; ++k) {
            dropped_[k] = true;
            if (pieces_[k].ready) std::string().swap(pieces_[k].data);
        }
    }
    release(end);
}

constexpr const char* kUnreadable = "it cannot be read";
constexpr const char* kChanged = "it changed while it was read";

// An empty directory: a member "name/" without data (never encrypted: there is nothing to hide).
bool Writer::addDirectory(std::size_t s, std::size_t end) {
    const ZipSource& src = req_.sources[s];
    CentralEntry ce = newEntry(src, true, false, out_->pos());
    out_->put(localHeader(ce, src));
    closeMember(ce, false);
    release(end);
    show("  adding: " + src.stored + " (stored 0%)");
    res_.inArchive[s] = 1;
    central_.push_back(std::move(ce));
    return !out_->error();
}

bool Writer::addMember(std::size_t s, std::size_t first, std::size_t end) {
    const ZipSource& src = req_.sources[s];
    Output& out = *out_;
    const Piece& p0 = waitFor(first);
    const std::uint64_t offset = out.pos();
    if (src.directory) return addDirectory(s, end);
    if (p0.error) {
        dropMember(s, first, end, offset, kUnreadable);
        return false;
    }
    // Every piece must come from the one file as the walk found it, unchanged while it was
    // read: a member never holds bytes the file did not have at one moment.
    const FileState whole = p0.seen;
    if (whole.size != src.size) {
        dropMember(s, first, end, offset, kChanged);
        return false;
    }
    // A link's data are the name of its target: a name, like the member names the archive shows
    // to anyone, so it is stored as it is (and restored as the link it is, even without the
    // password).
    const bool encrypted = !req_.password.empty() && !src.link;
    const bool aesHere = aes() && !src.link;
    CentralEntry ce = newEntry(src, p0.stored, encrypted, offset);
    std::shared_ptr<zipaes::NewMember> aesMember = p0.aes;
    if (aesHere) markAes(&ce);
    out.put(localHeader(ce, src));
    std::optional<ZipCrypto> zc;
    if (aesHere) {
        out.put(aesMember->header);
        ce.csize += aesMember->header.size();
    } else if (encrypted) {
        zc.emplace(req_.password);
        std::string h = zc->header(ce.dosTime);
        out.put(h);
        ce.csize += h.size();
    }
    std::string before;   // the last bytes of the piece before
    std::vector<zipfmt::Restart> restarts;
    for (std::size_t k = first; k < end; ++k) {
        Piece& p = waitFor(k);
        if (p.error) {
            dropMember(s, k, end, offset, kUnreadable);
            return false;
        }
        if (!p.steady || !(p.seen == whole) || (k > first && !p.stored && !p.independent && p.primedWith != before)) {
            dropMember(s, k, end, offset, kChanged);
            return false;
        }
        // A piece deflated afresh is where a reader may take the stream up on its own.
        if (k > first && p.independent && !encrypted) restarts.push_back({ce.csize, ce.usize});
        before.swap(p.lastBytes);
        // A piece written keeps nothing: a big file has thousands of pieces.
        std::string().swap(p.lastBytes);
        std::string().swap(p.primedWith);
        if (zc) zc->encrypt(p.data.data(), p.data.size());
        if (aesHere && !p.sealed) aesMember->stream->encrypt(p.data.data(), p.data.size());
        out.put(p.data);
        ce.csize += p.data.size();
        if (aesHere && k + 1 == end) {
            const std::string mac = p.sealed ? p.mac : aesMember->stream->mac();
            out.put(mac);
            ce.csize += mac.size();
        }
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
    res_.writtenCrc[s] = ce.crc;
    ce.extra += zipfmt::restartsBlock(restarts);
    if (aesHere) ce.crc = 0;   // AE-2: the authentication code checks the data
    closeMember(ce, zip64);
    show(shownLine(src.stored, p0.stored, std::int64_t(ce.usize), ce.csize));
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
        sizeof h + le16(h + 26) + le16(h + 28) > span || ce.csize > span - (sizeof h + le16(h + 26) + le16(h + 28)))
        return false;
    ce.offset = out_->pos();
    out_->copyFrom(oldFd, from, span);
    central_.push_back(std::move(ce));
    return true;
}

void Writer::writeCentral() {
    std::string comment = req_.comment ? *req_.comment : oldComment_;
    out_->put(centralDirectory(central_, out_->pos(), comment));
    out_->flush();
}

ZipWriteResult Writer::fail(ZipWriteStatus s, const std::string& why) {
    showPending();
    res_.status = s;
    res_.message = why;
    return res_;
}

ZipWriteResult Writer::run() {
    OldArchive old;
    // The old archive is read through one descriptor: its directory and the members copied
    // come from the same file, even if another one takes its name meanwhile.
    int oldFd = ::open(req_.archive.c_str(), O_RDONLY | O_CLOEXEC);
    if (oldFd < 0 && errno != ENOENT)
        return fail(ZipWriteStatus::BadArchive, "cannot open " + req_.archive.string() + ": " + std::strerror(errno));
    struct Closer { int fd; ~Closer() { if (fd >= 0) ::close(fd); } } oldCloser{oldFd};
    if (oldFd >= 0) {
        std::string why;
        if (!readOldArchive(oldFd, req_.archive.filename().string(), &old, &why))
            return fail(ZipWriteStatus::BadArchive, why);
    }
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
            showPending();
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
    // A PKZIP whose TVNDEXIN has gone is nobody's job any more: its archive never replaces
    // one that a later run may have written meanwhile.
    if (interrupted() || orphaned()) {
        pthread_sigmask(SIG_SETMASK, &was, nullptr);
        showPending();
        dieOfInterrupt();
    }
    err = file.placeAs(req_.archive);
    pthread_sigmask(SIG_SETMASK, &was, nullptr);
    if (err) {
        return fail(err == ENOSPC || err == EDQUOT ? ZipWriteStatus::DiskFull : ZipWriteStatus::WriteError,
                    std::string("cannot replace the archive: ") + std::strerror(err));
    }
    showPending();
    return res_;
}

}  // namespace

std::uint32_t dosDateTime(std::time_t t) {
    t = (t + 1) & ~std::time_t(1);
    struct tm lt {};
    if (!localtime_r(&t, &lt) || lt.tm_year < 80) return (1 << 21) | (1 << 16);   // 1980-01-01
    // Seven bits of years: 2107-12-31 23:59:58 is the last time ZIP can keep.
    if (lt.tm_year > 80 + 127) return (127u << 25) | (12u << 21) | (31u << 16) | (23u << 11) | (59u << 5) | 29u;
    return std::uint32_t(((lt.tm_year - 80) << 25) | ((lt.tm_mon + 1) << 21) | (lt.tm_mday << 16) |
                         (lt.tm_hour << 11) | (lt.tm_min << 5) | (lt.tm_sec >> 1));
}

std::string dataDescriptor(const CentralEntry& ce, bool zip64) {
    using namespace zipfmt;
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
    return d;
}

std::string centralDirectory(const std::vector<CentralEntry>& entries, std::uint64_t cdStart,
                             const std::string& archiveComment) {
    using namespace zipfmt;
    std::string out;
    for (const CentralEntry& ce : entries) {
        // A record that needs one Zip64 value carries all three (its 32-bit fields all
        // 0xFFFFFFFF): unzip 6.0 decides which values its Zip64 field holds partly by the
        // member read before, and after a member of exactly 0xFFFFFFFF bytes it would take
        // a lone offset for a size.
        const bool zip64 = ce.usize >= k32 || ce.csize >= k32 || ce.offset >= k32;
        std::string z64;
        if (zip64) {
            put64(z64, ce.usize);
            put64(z64, ce.csize);
            put64(z64, ce.offset);
        }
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
        put32(h, zip64 ? std::uint32_t(k32) : std::uint32_t(ce.csize));
        put32(h, zip64 ? std::uint32_t(k32) : std::uint32_t(ce.usize));
        put16(h, std::uint32_t(ce.name.size()));
        put16(h, std::uint32_t(extra.size()));
        put16(h, std::uint32_t(ce.comment.size()));
        put16(h, 0);
        put16(h, ce.internalAttr);
        put32(h, ce.externalAttr);
        put32(h, zip64 ? std::uint32_t(k32) : std::uint32_t(ce.offset));
        h += ce.name;
        h += extra;
        h += ce.comment;
        out += h;
    }
    const std::uint64_t cdEnd = cdStart + out.size(), cdSize = cdEnd - cdStart, n = entries.size();
    const std::string_view comment = std::string_view(archiveComment).substr(0, 0xFFFF);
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
    return out + e;
}

ZipWriteResult writeZip(const ZipWriteRequest& req, const std::function<void(const std::string&)>& shown) {
    Writer w(req, shown);
    return w.run();
}

}  // namespace dosprogs
