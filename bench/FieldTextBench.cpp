// Field values as text through YvField::get, the path that automation clients
// and scripts use: a 90,000-point MFVec3f becomes one text of some 2 MB built
// from small appends. Reports the text size and the time per conversion.
#include <benchmark/benchmark.h>

#include "vrml/YvMFields.h"
#include "vrml/YvString.h"

static void BM_MFVec3fToText(benchmark::State& state) {
    const int count = int(state.range(0));
    YvMFVec3f points;
    points.setNum(count);
    for (int i = 0; i < count; ++i)
        points.set1Value(i, Point3(float(i % 300) * 0.0334f, float(i % 17) * 0.25f, float(i / 300) * 0.0334f));
    int64_t bytes = 0;
    for (auto _ : state) {
        YvString text;
        points.get(text);
        bytes = text.getLength();
        benchmark::DoNotOptimize(text.getString());
    }
    state.counters["text_bytes"] = double(bytes);
    state.SetBytesProcessed(state.iterations() * bytes);
}
BENCHMARK(BM_MFVec3fToText)->Arg(90000)->Unit(benchmark::kMillisecond);
