#include <benchmark/benchmark.h>

#include <QApplication>
#ifdef QUORIN_BENCH_USB
#include "usbsim/Preload.h"
#endif

// The acquisition thread delivers its pictures through queued signals and the Measurements window
// draws its plots: an application object on the offscreen platform gives the benchmarks a main
// thread like the program's, without a display.
int main(int argc, char** argv) {
#ifdef QUORIN_BENCH_USB
    if (!quorin::usbsim::preloaded())
        quorin::usbsim::restartPreloaded(argv); // the emulated bridge needs the umockdev preload library
#endif
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
