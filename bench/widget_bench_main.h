// The main of a benchmark program that needs a Qt application and the component runtime on its
// thread: prepares its fixtures, runs the benchmarks asked for, and removes its scratch folder.
#pragma once

#include <benchmark/benchmark.h>
#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <functional>

#include "kl58platform/com_runtime.h"

namespace kl58::bench {

// `prepare` says false when the fixtures cannot be made, after which nothing runs and the exit
// status is 1; `scratch` names the folder to remove at the end (empty for none): a reference,
// since `prepare` is what makes it.
inline int RunWidgetBenchmarks(int argc, char** argv, const char* name, const char* whatIsPrepared,
                               const std::function<bool()>& prepare,
                               const std::filesystem::path& scratch)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    kl58::platform::OleInitialize(nullptr);
    benchmark::Initialize(&argc, argv);
    int code = 0;
    try {
        if (!prepare()) {
            std::fprintf(stderr, "%s: cannot prepare %s\n", name, whatIsPrepared);
            code = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", name, e.what());
        code = 1;
    }
    benchmark::Shutdown();
    std::error_code ignored;
    if (!scratch.empty()) std::filesystem::remove_all(scratch, ignored);
    kl58::platform::OleUninitialize();
    return code;
}

}  // namespace kl58::bench
