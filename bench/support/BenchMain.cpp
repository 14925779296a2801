// The main of the benches written on the benchmark library. It runs the
// benchmarks the command line selects, as the library's own main does, checks
// every run against the goals its bench states (BenchGoals.h) and exits with 1
// when a run failed (SkipWithError: a message from the engine, a wrong result)
// or missed its goal. Each miss is named on stderr with its figure and goal,
// after the figures themselves, which stay in the chosen format.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "BenchGoals.h"

namespace {

using Run = benchmark::BenchmarkReporter::Run;

// A figure of a run, or false when the run has none of that name.
bool Figure(const Run& run, const std::string& name, double& value) {
    if (name == "time") {
        if (run.iterations <= 0) return false;
        value = run.cpu_accumulated_time / double(run.iterations);
        return true;
    }
    const auto found = run.counters.find(name);
    if (found == run.counters.end()) return false;
    value = found->second.value;
    return true;
}

// Passes everything on to the reporter of the format asked for, keeps the
// runs for the goals and notes failed runs.
class GoalWatch : public benchmark::BenchmarkReporter {
public:
    explicit GoalWatch(std::unique_ptr<benchmark::BenchmarkReporter> inner) : inner_(std::move(inner)) {}

    // The context as the inner reporter writes it, less the library's note that
    // it was built without NDEBUG (as the distribution's package is): that
    // build keeps the library's own checks, which run around the timed loops,
    // not in them (the loops are compiled into the bench with its own flags),
    // so the note would stand beside every figure and say nothing about it.
    bool ReportContext(const Context& context) override {
        std::ostream& err = inner_->GetErrorStream();
        std::ostringstream text;
        inner_->SetErrorStream(&text);
        const bool ok = inner_->ReportContext(context);
        inner_->SetErrorStream(&err);
        std::istringstream lines(text.str());
        for (std::string line; std::getline(lines, line);)
            if (line.find("Library was built as DEBUG") == std::string::npos) err << line << '\n';
        return ok;
    }
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) failed_ = true;
            else if (run.run_type == Run::RT_Iteration) runs_.emplace_back(run);
        }
        inner_->ReportRuns(runs);
    }
    void Finalize() override { inner_->Finalize(); }

    // Checks every goal against the runs that match it; true when all are met.
    bool GoalsMet() const {
        bool met = true;
        for (const BenchGoal& goal : BenchGoals())
            for (const Run& run : runs_) {
                if (run.run_name.function_name != goal.run && run.benchmark_name() != goal.run) continue;
                double figure = 0, bound = goal.bound;
                if (!Figure(run, goal.figure, figure)) {
                    std::fprintf(stderr, "%s: no figure %s for its goal\n", run.benchmark_name().c_str(),
                                 goal.figure.c_str());
                    met = false;
                    continue;
                }
                if (!goal.relativeTo.empty()) {
                    const Run* other = Find(goal.relativeTo, run);
                    double base = 0;
                    if (!other || !Figure(*other, goal.figure, base)) continue;  // the other run was not selected
                    bound *= base;
                }
                if (goal.sense == kAtLeast ? figure >= bound : figure <= bound) continue;
                std::fprintf(stderr, "%s: goal missed: %s %.4g, goal %s %.4g%s%s\n", run.benchmark_name().c_str(),
                             goal.figure.c_str(), figure, goal.sense == kAtLeast ? ">=" : "<=", bound,
                             goal.relativeTo.empty() ? "" : ", from ", goal.relativeTo.c_str());
                met = false;
            }
        return met;
    }

    bool Failed() const { return failed_; }

private:
    // The run of the family `family` with the same arguments as `like`.
    const Run* Find(const std::string& family, const Run& like) const {
        for (const Run& run : runs_)
            if (run.run_name.function_name == family && run.run_name.args == like.run_name.args) return &run;
        return nullptr;
    }

    std::unique_ptr<benchmark::BenchmarkReporter> inner_;
    std::vector<Run> runs_;
    bool failed_ = false;
};

// The reporter of --benchmark_format, console or json (the library's CSV
// reporter is deprecated); null for another format.
std::unique_ptr<benchmark::BenchmarkReporter> ReporterFor(int argc, char** argv) {
    std::string format = "console";
    const char* flag = "--benchmark_format=";
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) format = argv[i] + std::strlen(flag);
    if (format == "json") return std::make_unique<benchmark::JSONReporter>();
    if (format != "console") return nullptr;
    return std::make_unique<benchmark::ConsoleReporter>(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                                              : benchmark::ConsoleReporter::OO_None);
}

}  // namespace

int main(int argc, char** argv) {
    std::unique_ptr<benchmark::BenchmarkReporter> reporter = ReporterFor(argc, argv);
    if (!reporter) {
        std::fprintf(stderr, "--benchmark_format: console or json\n");
        return 1;
    }
    GoalWatch watch(std::move(reporter));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks(&watch);
    benchmark::Shutdown();
    const bool met = watch.GoalsMet();
    if (watch.Failed()) std::fprintf(stderr, "a run failed\n");
    return met && !watch.Failed() ? 0 : 1;
}
