// Speed and memory of the stage file reader and writer.
//
// Every benchmark also reports peak_extra_KiB: how much the resident memory
// of a forked child grows, at its peak, while it does the operation once on
// a thread whose stack it has not used yet (so the reader's stack buffers
// count too). The kernel's resident counters are approximate by up to
// 128 KiB per CPU, so small figures are that coarse; main() first prints
// what an empty operation measures.
//
// The two 100 MB inputs are made once, on first use, in a temporary folder
// under /tmp and removed at exit. They are in the page cache when read.

#include "Brick.h"
#include "StageFile.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dovrane;
namespace fs = std::filesystem;

namespace {

constexpr std::size_t BigFileSize = 100 * 1000 * 1000;

// A stage with a brick in every one of the 480 cells.
BrickTable FullStage() {
    BrickTable t{};
    for (int k = 0; k < GridCellCount; ++k) {
        Brush brush;
        brush.Hardness = static_cast<std::uint8_t>(k % 30 + 1);
        brush.Color =
            static_cast<std::int32_t>((static_cast<std::uint32_t>(k) * 2654435761u) & 0xFFFFFFu);
        t[static_cast<std::size_t>(k)] = PlacedBrick(k, brush);
    }
    return t;
}

const BrickTable& Stage() {
    static const BrickTable stage = FullStage();
    return stage;
}

const std::string& StageText() {
    static const std::string text = FormatStage(Stage());
    return text;
}

// A read-only stream over bytes in memory, without copying them; nothing is
// ever written through the pointers it holds.
class MemoryBuf : public std::streambuf {
  public:
    explicit MemoryBuf(const std::string& s) {
        char* p = const_cast<char*>(s.data());
        setg(p, p, p + s.size());
    }
};

// A stream that passes on another's bytes and counts how many were taken.
class CountingBuf : public std::streambuf {
  public:
    explicit CountingBuf(std::streambuf& inner) : inner_(inner) {}
    std::uint64_t taken() const { return taken_; }

  protected:
    std::streamsize xsgetn(char* s, std::streamsize n) override {
        const std::streamsize got = inner_.sgetn(s, n);
        taken_ += static_cast<std::uint64_t>(std::max<std::streamsize>(got, 0));
        return got;
    }
    int_type underflow() override { return inner_.sgetc(); }
    int_type uflow() override {
        const int_type c = inner_.sbumpc();
        if (!traits_type::eq_int_type(c, traits_type::eof()))
            ++taken_;
        return c;
    }

  private:
    std::streambuf& inner_;
    std::uint64_t taken_ = 0;
};

// ------------------------------------------------------------ files

fs::path folder; // made on first use

const fs::path& Folder() {
    if (folder.empty()) {
        std::string pattern = (fs::temp_directory_path() / "dovrane-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror("mkdtemp");
            std::exit(1);
        }
        folder = pattern;
    }
    return folder;
}

void WriteFile(const fs::path& path, const std::function<void(std::vector<char>&)>& fill,
               std::size_t size) {
    std::ofstream out(path, std::ios::binary);
    std::vector<char> chunk(1 << 20);
    for (std::size_t done = 0; done < size;) {
        fill(chunk);
        const std::size_t n = std::min(chunk.size(), size - done);
        out.write(chunk.data(), static_cast<std::streamsize>(n));
        done += n;
    }
    if (!out.flush()) {
        std::cerr << "cannot write " << path << '\n';
        std::exit(1);
    }
}

const std::string& StageFile() {
    static const std::string path = [] {
        const fs::path p = Folder() / "full.DAT";
        WriteFile(
            p, [](std::vector<char>& c) { c.assign(StageText().begin(), StageText().end()); },
            StageText().size());
        return p.string();
    }();
    return path;
}

// 100 MB from a fixed seed, so every run reads the same bytes.
const std::string& RandomFile() {
    static const std::string path = [] {
        const fs::path p = Folder() / "random-100MB";
        std::mt19937_64 rng(20240607);
        WriteFile(
            p,
            [&rng](std::vector<char>& c) {
                for (std::size_t i = 0; i < c.size(); i += 8) {
                    const std::uint64_t v = rng();
                    std::memcpy(c.data() + i, &v, 8);
                }
            },
            BigFileSize);
        return p.string();
    }();
    return path;
}

// 100 MB of the digit 5 and nothing else: one field.
const std::string& OneFieldFile() {
    static const std::string path = [] {
        const fs::path p = Folder() / "one-field-100MB";
        WriteFile(
            p, [](std::vector<char>& c) { std::fill(c.begin(), c.end(), '5'); }, BigFileSize);
        return p.string();
    }();
    return path;
}

// How many bytes ReadStage takes from the file before it stops, counted in
// the whole buffers that it asks for.
std::uint64_t BytesTheReaderTakes(const std::string& path) {
    std::filebuf file;
    file.open(path, std::ios::in | std::ios::binary);
    CountingBuf counting(file);
    BrickTable table{};
    ReadStage(counting, table);
    return counting.taken();
}

// ------------------------------------------------------------ memory

// A "Key:   123 kB" line of /proc/self/status, read without allocating.
long StatusKiB(const char* key) {
    char text[8192];
    const int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const ssize_t n = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (n <= 0)
        return -1;
    text[n] = '\0';
    const std::size_t keyLength = std::strlen(key);
    for (const char* line = text; line != nullptr && *line != '\0';) {
        if (std::strncmp(line, key, keyLength) == 0 && line[keyLength] == ':')
            return std::strtol(line + keyLength + 1, nullptr, 10);
        line = std::strchr(line, '\n');
        if (line != nullptr)
            ++line;
    }
    return -1;
}

// Resets the peak resident size to the current one.
bool ResetPeak() {
    const int fd = ::open("/proc/self/clear_refs", O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool wrote = ::write(fd, "5", 1) == 1;
    return ::close(fd) == 0 && wrote;
}

// Peak growth of resident memory, in KiB, while a forked child runs `work`
// once on a new thread; -1 if it cannot be measured.
double PeakExtraKiB(const std::function<void()>& work) {
    int fds[2];
    if (::pipe(fds) != 0)
        return -1;
    std::cout.flush();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        return -1;
    }
    if (pid == 0) {
        ::close(fds[0]);
        long extra = -1;
        // A first run, and an empty thread, fault in the code and data that
        // every run touches. The measured run's thread gets the empty
        // thread's stack, of which only the top page or two were touched.
        work();
        std::thread([] {}).join();
        if (ResetPeak()) {
            const long before = StatusKiB("VmHWM");
            std::thread(work).join();
            extra = StatusKiB("VmHWM") - before;
        }
        const ssize_t written = ::write(fds[1], &extra, sizeof extra);
        ::_exit(written == static_cast<ssize_t>(sizeof extra) ? 0 : 1);
    }
    ::close(fds[1]);
    long extra = -1;
    if (::read(fds[0], &extra, sizeof extra) != static_cast<ssize_t>(sizeof extra))
        extra = -1;
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return static_cast<double>(extra);
}

void ReportMemory(benchmark::State& state, const std::function<void()>& once) {
    state.counters["peak_extra_KiB"] = PeakExtraKiB(once);
}

// ------------------------------------------------------------ benchmarks

BrickTable ReadFromMemory(const std::string& text) {
    MemoryBuf buf(text);
    BrickTable table{};
    ReadStage(buf, table);
    return table;
}

void BM_ReadStage_Memory(benchmark::State& state) {
    const std::string& text = StageText();
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadFromMemory(text));
    const BrickTable check = ReadFromMemory(text);
    if (!std::equal(check.begin(), check.begin() + GridCellCount, Stage().begin()))
        state.SkipWithError("the stage read back differs");
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
    ReportMemory(state, [&text] { benchmark::DoNotOptimize(ReadFromMemory(text)); });
}

// The same read told of every field and place, as `dovrane-stage check`
// reads; the observer itself does nothing.
class IdleObserver : public StageReadObserver {
  public:
    void Field(const FieldEvent& e) override { benchmark::DoNotOptimize(e.at); }
    void EndInsideRecord(int, int, StagePosition) override {}
    void LastRecord(StagePosition) override {}
    void DataAfterLastRecord(StagePosition) override {}
    void End(StagePosition) override {}
};

void BM_ReadStage_Memory_Observed(benchmark::State& state) {
    const std::string& text = StageText();
    IdleObserver observer;
    for (auto _ : state) {
        MemoryBuf buf(text);
        BrickTable table{};
        ReadStage(buf, table, observer);
        benchmark::DoNotOptimize(table);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}

void BM_FormatStage(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        const std::string text = FormatStage(Stage());
        size = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
    ReportMemory(state, [] { benchmark::DoNotOptimize(FormatStage(Stage()).data()); });
}

void BM_WriteStage_Memory(benchmark::State& state) {
    std::size_t size = 0;
    for (auto _ : state) {
        std::ostringstream out;
        WriteStage(out, Stage());
        size = static_cast<std::size_t>(out.tellp());
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(size) * state.iterations());
    ReportMemory(state, [] {
        std::ostringstream out;
        WriteStage(out, Stage());
        benchmark::DoNotOptimize(out);
    });
}

// A real save: temporary file, write, fsync, rename, fsync of the folder.
void BM_WriteStageFile(benchmark::State& state) {
    const std::string path = (Folder() / "saved.DAT").string();
    std::string reason;
    for (auto _ : state) {
        if (!WriteStageFile(path, Stage(), &reason)) {
            state.SkipWithError(("save failed: " + reason).c_str());
            break;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(StageText().size()) * state.iterations());
    ReportMemory(state, [&path] { WriteStageFile(path, Stage()); });
}

// ReadStageFile of the file at path; throughput counts the bytes that the
// reader takes from the file, which stops after the 481st record.
void ReadStageFileOf(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        BrickTable table{};
        const StageReadResult result = ReadStageFile(path, table);
        if (result.status != StageReadResult::Status::Read) {
            state.SkipWithError(("read failed: " + result.reason).c_str());
            break;
        }
        benchmark::DoNotOptimize(table);
    }
    const std::uint64_t taken = BytesTheReaderTakes(path);
    state.counters["file_MB"] = static_cast<double>(fs::file_size(path)) / 1e6;
    state.counters["taken_MB"] = static_cast<double>(taken) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(taken) * state.iterations());
    ReportMemory(state, [&path] {
        BrickTable table{};
        ReadStageFile(path, table);
        benchmark::DoNotOptimize(table);
    });
}

void BM_ReadStageFile(benchmark::State& state) {
    ReadStageFileOf(state, StageFile());
}

// The reader stops after the 481st record, a quarter of a megabyte in.
void BM_ReadStageFile_Random100MB(benchmark::State& state) {
    ReadStageFileOf(state, RandomFile());
}

// One field of 100 MB: the reader has to scan all of it.
void BM_ReadStageFile_OneField100MB(benchmark::State& state) {
    ReadStageFileOf(state, OneFieldFile());
}

BENCHMARK(BM_ReadStage_Memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadStage_Memory_Observed)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FormatStage)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteStage_Memory)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WriteStageFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadStageFile)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReadStageFile_Random100MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadStageFile_OneField100MB)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    std::cout << "peak memory probe, empty operation: " << PeakExtraKiB([] {}) << " KiB\n";
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    if (!folder.empty())
        fs::remove_all(folder, ec);
    return 0;
}
