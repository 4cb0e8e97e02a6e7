// The conversion of version-1 day counts at the first start: Kalvo.RPT of 32 767 records (the
// most a 16-bit record number reaches) into Kalvo.KVD, in one read and one staged write.
#include "platform/FileSystem.h"
#include "recorder/ConvertOldFiles.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

using namespace kalvora;

namespace {

constexpr int kRecords = 32767;

std::string ReportFile()
{
    std::string bytes;
    bytes.reserve(static_cast<std::size_t>(kRecords) * 60);
    for (int i = 0; i < kRecords; ++i) {
        std::string record(60, '\0');
        for (int h = 0; h < 24; ++h)
            record[static_cast<std::size_t>(2 * h)] = static_cast<char>((i + h) % 61);
        record[54] = static_cast<char>(0xCE); // 1998
        record[55] = static_cast<char>(0x07);
        record[56] = static_cast<char>(1 + i % 12);
        record[58] = static_cast<char>(1 + i % 28);
        bytes += record;
    }
    return bytes;
}

void BM_ConvertVersion1Report(benchmark::State& state)
{
    std::string folder = (std::filesystem::temp_directory_path() / "kalvora-bench-XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr)
        throw std::runtime_error("mkdtemp failed");
    folder += "/";
    const std::string report = ReportFile();
    for (auto _ : state) {
        state.PauseTiming();
        std::filesystem::remove(folder + "Kalvo.KVD");
        std::ofstream(folder + "Kalvo.RPT", std::ios::binary) << report;
        state.ResumeTiming();
        if (!ConvertOldFiles(PosixFiles(), 110, folder))
            state.SkipWithError("conversion failed");
    }
    if (std::filesystem::file_size(folder + "Kalvo.KVD") !=
        static_cast<std::uintmax_t>(kRecords) * 78)
        state.SkipWithError("wrong size");
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_ConvertVersion1Report)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
