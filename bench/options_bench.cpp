// Option reads and writes through DBApi on a real options database file.
#include "shell/options/DBApi.h"
#include "shell/options/OptionsDatabase.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <stdexcept>

namespace {

// Holds a database file in a temporary folder, opened and filled with one string, one integer and
// one boolean option. The constructor creates the file before opening it and throws if there is no
// folder to put it in.
class OptionsFile {
public:
    OptionsFile() {
        if (!folder_.isValid())
            throw std::runtime_error("no temporary folder");
        const QString path = folder_.filePath(QStringLiteral("Data/havelmoor.ib"));
        createOptionsDatabase(path);
        db.open(path);
        // The benchmarks of existing options read these three keys, so a key renamed here must be
        // renamed there, or they would time the missing case.
        db.setString(QStringLiteral("NewServiceEndpointURL"),
                     QStringLiteral("https://service.example/Tollmere"));
        db.setInt(QStringLiteral("UseMergeTool"), 1);
        db.setBool(QStringLiteral("ExportRRFiles"), true);
    }

    DBApi db;

private:
    QTemporaryDir folder_;
};

// Built on the first call and shared by all the benchmarks here, so what one writes stays in the
// file for those run later. Callers fetch it before their loop, which keeps the set-up out of the
// timing.
OptionsFile& options() {
    static OptionsFile file;
    return file;
}

void BM_GetStringExisting(benchmark::State& state) {
    DBApi& db = options().db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.getString(QStringLiteral("NewServiceEndpointURL"), {}));
}
BENCHMARK(BM_GetStringExisting);

void BM_GetIntExisting(benchmark::State& state) {
    DBApi& db = options().db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.getInt(QStringLiteral("UseMergeTool"), 0));
}
BENCHMARK(BM_GetIntExisting);

void BM_GetBoolExisting(benchmark::State& state) {
    DBApi& db = options().db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.getBool(QStringLiteral("ExportRRFiles"), false));
}
BENCHMARK(BM_GetBoolExisting);

// This key is not written anywhere here, so the lookup has to end in the given default.
void BM_GetStringMissing(benchmark::State& state) {
    DBApi& db = options().db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.getString(QStringLiteral("NoSuchOption"), QStringLiteral("x")));
}
BENCHMARK(BM_GetStringMissing);

void BM_GetIntMissing(benchmark::State& state) {
    DBApi& db = options().db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.getInt(QStringLiteral("NoSuchOption"), -1));
}
BENCHMARK(BM_GetIntMissing);

void BM_GetBoolMissing(benchmark::State& state) {
    DBApi& db = options().db;
    for (auto _ : state)
        benchmark::DoNotOptimize(db.getBool(QStringLiteral("NoSuchOption"), true));
}
BENCHMARK(BM_GetBoolMissing);

void BM_SetStringUpdate(benchmark::State& state) {
    DBApi& db = options().db;
    int round = 0;
    // The text alternates between proxy1.example and proxy0.example, so successive writes in a
    // loop change the stored value.
    for (auto _ : state)
        db.setString(QStringLiteral("ProxyAddress"), QStringLiteral("proxy%1.example").arg(++round % 2));
}
BENCHMARK(BM_SetStringUpdate);

// Each round writes a new key once (insert) and then again (update).
void BM_SetIntInsertThenUpdate(benchmark::State& state) {
    DBApi& db = options().db;
    int round = 0;
    for (auto _ : state) {
        // Round 3 stores 3 and then -3 under BenchInt3. The time per round covers both writes and
        // the building of the key.
        const QString key = QStringLiteral("BenchInt%1").arg(++round);
        db.setInt(key, round);
        db.setInt(key, -round);
    }
}
BENCHMARK(BM_SetIntInsertThenUpdate);

} // namespace
