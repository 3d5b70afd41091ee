// Text lookups in the shipped table: a linear scan, so the cost grows with the row's position.

#include "shell/texts/TLocalizationHandler.h"

#include <benchmark/benchmark.h>

namespace {

const QString& identifierOfRow(std::size_t row) {
    return localizationHandler().rows()[row].identifier;
}

std::size_t lastRow() {
    return localizationHandler().rows().size() - 1;
}

void lookUp(benchmark::State& state, const QString& identifier) {
    const TLocalizationHandler& handler = localizationHandler();
    for (auto _ : state)
        benchmark::DoNotOptimize(handler.getText(identifier));
}

// Row 0 is the header line; row 1 is the first text.
void BM_GetTextNearStart(benchmark::State& state) {
    lookUp(state, identifierOfRow(1));
}
void BM_GetTextMiddle(benchmark::State& state) {
    lookUp(state, identifierOfRow(lastRow() / 2));
}
void BM_GetTextEnd(benchmark::State& state) {
    lookUp(state, identifierOfRow(lastRow()));
}
void BM_GetTextMissing(benchmark::State& state) {
    lookUp(state, QStringLiteral("not_in_the_table"));
}

// A language switch looks every caption up again: each identifier of the table once.
void BM_CaptionRefresh(benchmark::State& state) {
    const TLocalizationHandler& handler = localizationHandler();
    for (auto _ : state) {
        for (const auto& row : handler.rows())
            benchmark::DoNotOptimize(handler.getText(row.identifier));
    }
    state.counters["lookups"] = static_cast<double>(handler.rows().size());
}

BENCHMARK(BM_GetTextNearStart);
BENCHMARK(BM_GetTextMiddle);
BENCHMARK(BM_GetTextEnd);
BENCHMARK(BM_GetTextMissing);
BENCHMARK(BM_CaptionRefresh);

} // namespace
